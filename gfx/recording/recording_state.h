// Internal to gfx/recording: every object made since the last reset, the
// faults seen, and the compile scripts.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/recording/recorded_object.h"

class RecordingDevice;

struct CompileScript {
    HRESULT result;
    std::optional<std::string> messages;
};

struct RecordingState {
    std::vector<std::unique_ptr<RecordedObject>> objects;
    std::vector<std::string> faults;
    std::map<std::string, CompileScript> compiles;
    RecordingDevice* lastDevice = nullptr;
    const D3DPRESENT_PARAMETERS* lastPresentParameters = nullptr;
};

RecordingState& recording();

// Makes an object that lives until the next reset, whatever its count.
template <class Object, class... Arguments>
Object* makeRecorded(Arguments&&... arguments) {
    auto object = std::make_unique<Object>(std::forward<Arguments>(arguments)...);
    Object* made = object.get();
    recording().objects.push_back(std::move(object));
    return made;
}

// The result of a scripted call, if it is scripted to fail or to return null.
std::optional<HRESULT> scriptedResult(const std::string& call);
