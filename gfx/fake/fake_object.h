// Internal to gfx/fake: the lifetime, name and tracing of one fake
// interface object.
#pragma once

#include <string>

#include "gfx/d3d9.h"

class FakeObject {
public:
    virtual ~FakeObject() = default;

    const std::string& name() const { return objectName; }
    ULONG references() const { return referenceCount; }
    ULONG programReferences() const { return referenceCount - deviceHolds; }
    bool released() const { return referenceCount == 0 && !ownedByContainer; }

    ULONG addReference();
    ULONG dropReference();
    // A reference that a Get or Create call hands out with its object.
    void takeReference() { ++referenceCount; }
    // The device's own references to what is bound to it: counted, as
    // Direct3D counts them, but not traced as calls of the program's.
    void holdByDevice();
    void letGoByDevice();

    // "texture1->Method(args) = result"; a call on a released object is a fault.
    void traceMethod(const std::string& method, const std::string& result);

protected:
    FakeObject(const void* interfacePointer, const std::string& kind, bool ownedByContainer);
    // The last reference went: an object that holds others lets them go.
    virtual void lastReferenceGone() {}

private:
    std::string objectName;
    ULONG referenceCount = 1;
    ULONG deviceHolds = 0;
    // Back buffers and surface levels belong to their device or texture and
    // outlive a count of zero; they come back with the next Get call.
    bool ownedByContainer;
};

// Gives a platform interface its IUnknown through FakeObject.
template <class Interface>
class FakeInterface : public Interface, public FakeObject {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object) {
            *object = nullptr;
        }
        traceMethod("QueryInterface()", "E_NOINTERFACE");
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return addReference(); }
    ULONG Release() override { return dropReference(); }

protected:
    FakeInterface(const std::string& kind, bool ownedByContainer = false)
        : FakeObject(static_cast<Interface*>(this), kind, ownedByContainer) {}
};

// The fake object behind an interface pointer the program holds; null
// for null or for what is not ours.
FakeObject* fakeObjectOf(const IUnknown* object);
void recordingFault(const std::string& what);
