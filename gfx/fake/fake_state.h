// Internal to gfx/fake: every object made since the last reset, the
// faults seen, and the compile scripts.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/fake/fake_object.h"

class FakeDevice;

struct CompileScript {
    HRESULT result;
    std::optional<std::string> messages;
};

struct FakeDirect3DState {
    std::vector<std::unique_ptr<FakeObject>> objects;
    std::vector<std::string> faults;
    std::map<std::string, CompileScript> compiles;
    FakeDevice* lastDevice = nullptr;
    const D3DPRESENT_PARAMETERS* lastPresentParameters = nullptr;
};

FakeDirect3DState& fakeDirect3D();

// Makes an object that lives until the next reset, whatever its count.
template <class Object, class... Arguments>
Object* makeFakeObject(Arguments&&... arguments) {
    auto object = std::make_unique<Object>(std::forward<Arguments>(arguments)...);
    Object* made = object.get();
    fakeDirect3D().objects.push_back(std::move(object));
    return made;
}

// The result of a scripted call, if it is scripted to fail or to return null.
std::optional<HRESULT> scriptedResult(const std::string& call);
