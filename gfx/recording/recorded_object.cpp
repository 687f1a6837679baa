#include "gfx/recording/recorded_object.h"

#include "fake/trace.h"
#include "gfx/recording/recording_state.h"

RecordedObject::RecordedObject(const void* interfacePointer, const std::string& kind, bool ownedByContainer)
    : objectName(nameNewObject(interfacePointer, kind)), ownedByContainer(ownedByContainer) {
    if (ownedByContainer) {
        referenceCount = 0;
    }
}

ULONG RecordedObject::addReference() {
    traceMethod("AddRef()", std::to_string(referenceCount + 1));
    return ++referenceCount;
}

ULONG RecordedObject::dropReference() {
    if (referenceCount == deviceHolds) {
        traceLine(objectName + "->Release() = " + std::to_string(referenceCount));
        recordingFault(objectName + " released once more than referenced");
        return referenceCount;
    }
    traceLine(objectName + "->Release() = " + std::to_string(referenceCount - 1));
    if (--referenceCount == 0) {
        lastReferenceGone();
    }
    return referenceCount;
}

void RecordedObject::holdByDevice() {
    ++referenceCount;
    ++deviceHolds;
}

void RecordedObject::letGoByDevice() {
    --deviceHolds;
    if (--referenceCount == 0) {
        lastReferenceGone();
    }
}

void RecordedObject::traceMethod(const std::string& method, const std::string& result) {
    traceLine(objectName + "->" + method + (result.empty() ? "" : " = " + result));
    if (released()) {
        recordingFault(objectName + "->" + method + " called after its last release");
    }
}

RecordedObject* recordedObjectOf(const IUnknown* object) {
    return object ? dynamic_cast<RecordedObject*>(const_cast<IUnknown*>(object)) : nullptr;
}
