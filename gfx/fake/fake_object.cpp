#include "gfx/fake/fake_object.h"

#include "fake/trace.h"
#include "gfx/fake/fake_state.h"

FakeObject::FakeObject(const void* interfacePointer, const std::string& kind, bool ownedByContainer)
    : objectName(nameNewObject(interfacePointer, kind)), ownedByContainer(ownedByContainer) {
    if (ownedByContainer) {
        referenceCount = 0;
    }
}

ULONG FakeObject::addReference() {
    traceMethod("AddRef()", std::to_string(referenceCount + 1));
    return ++referenceCount;
}

ULONG FakeObject::dropReference() {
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

void FakeObject::holdByDevice() {
    ++referenceCount;
    ++deviceHolds;
}

void FakeObject::letGoByDevice() {
    --deviceHolds;
    if (--referenceCount == 0) {
        lastReferenceGone();
    }
}

void FakeObject::traceMethod(const std::string& method, const std::string& result) {
    traceLine(objectName + "->" + method + (result.empty() ? "" : " = " + result));
    if (released()) {
        recordingFault(objectName + "->" + method + " called after its last release");
    }
}

FakeObject* fakeObjectOf(const IUnknown* object) {
    return object ? dynamic_cast<FakeObject*>(const_cast<IUnknown*>(object)) : nullptr;
}
