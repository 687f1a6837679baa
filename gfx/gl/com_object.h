// Reference counting shared by every interface object of this layer.
#pragma once

#include "gfx/d3d9.h"
#include "gfx/gl/live_counts.h"

// The one interface every object answers to; this layer's interfaces carry
// no identifiers of their own, so QueryInterface knows only IUnknown.
bool isIUnknownId(REFIID riid);

template <class Interface>
class GlObject : public Interface {
public:
    GlObject() { countInterfaces(+1); }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObj) override {
        if (!ppvObj) return E_POINTER;
        *ppvObj = nullptr;
        if (!isIUnknownId(riid)) return E_NOINTERFACE;
        this->AddRef();
        *ppvObj = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) lastReferenceGone();
        return left;
    }

protected:
    virtual ~GlObject() { countInterfaces(-1); }
    // Frees what the object holds and deletes it.
    virtual void lastReferenceGone() = 0;

    ULONG refs_ = 1;
};
