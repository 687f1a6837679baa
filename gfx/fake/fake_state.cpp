#include "gfx/fake/fake_state.h"

#include "fake/call_script.h"
#include "fake/trace.h"
#include "gfx/fake/fake_d3d9.h"

FakeDirect3DState& fakeDirect3D() {
    static FakeDirect3DState instance;
    return instance;
}

std::optional<HRESULT> scriptedResult(const std::string& call) {
    int32_t result;
    if (takeScriptedOutcome(call, &result)) {
        return (HRESULT)result;
    }
    return std::nullopt;
}

void recordingFault(const std::string& what) {
    fakeDirect3D().faults.push_back(what);
    traceLine("FAULT: " + what);
}

void resetFakeDirect3D() { fakeDirect3D() = FakeDirect3DState{}; }

std::vector<std::string> unreleasedObjects() {
    std::vector<std::string> unreleased;
    for (auto& object : fakeDirect3D().objects) {
        if (object->programReferences() > 0) {
            unreleased.push_back(object->name() + " (" + std::to_string(object->programReferences()) + ")");
        }
    }
    return unreleased;
}

std::vector<std::string> recordingFaults() { return fakeDirect3D().faults; }

void clearRecordingFaults() { fakeDirect3D().faults.clear(); }

void scriptCompile(const std::string& entryPoint, HRESULT result, const char* messages) {
    CompileScript script{result, std::nullopt};
    if (messages) {
        script.messages = messages;
    }
    fakeDirect3D().compiles[entryPoint] = script;
}

ULONG recordedReferenceCount(IUnknown* object) {
    FakeObject* recorded = fakeObjectOf(object);
    return recorded ? recorded->references() : 0;
}
