#include "gfx/recording/recording_state.h"

#include "fake/call_script.h"
#include "fake/trace.h"
#include "gfx/recording/recording.h"

RecordingState& recording() {
    static RecordingState instance;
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
    recording().faults.push_back(what);
    traceLine("FAULT: " + what);
}

void resetRecording() { recording() = RecordingState{}; }

std::vector<std::string> unreleasedObjects() {
    std::vector<std::string> unreleased;
    for (auto& object : recording().objects) {
        if (object->programReferences() > 0) {
            unreleased.push_back(object->name() + " (" + std::to_string(object->programReferences()) + ")");
        }
    }
    return unreleased;
}

std::vector<std::string> recordingFaults() { return recording().faults; }

void clearRecordingFaults() { recording().faults.clear(); }

void scriptCompile(const std::string& entryPoint, HRESULT result, const char* messages) {
    CompileScript script{result, std::nullopt};
    if (messages) {
        script.messages = messages;
    }
    recording().compiles[entryPoint] = script;
}

ULONG recordedReferenceCount(IUnknown* object) {
    RecordedObject* recorded = recordedObjectOf(object);
    return recorded ? recorded->references() : 0;
}
