#include "gfx/gl/d3dx_buffer.h"

#include <atomic>
#include <cstring>
#include <new>

#include "gfx/gl/live_counts.h"

namespace {

class D3DXBuffer final : public ID3DXBuffer {
public:
    explicit D3DXBuffer(size_t size) : bytes_(new (std::nothrow) unsigned char[size ? size : 1]), size_(size) {
        countInterfaces(+1);
    }

    bool valid() const { return bytes_ != nullptr; }

    HRESULT QueryInterface(REFIID, void** ppvObj) override {
        if (ppvObj) *ppvObj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    LPVOID GetBufferPointer() override { return bytes_; }
    DWORD GetBufferSize() override { return DWORD(size_); }

private:
    ~D3DXBuffer() {
        delete[] bytes_;
        countInterfaces(-1);
    }

    unsigned char* bytes_;
    size_t size_;
    std::atomic<ULONG> references_{1};
};

}  // namespace

ID3DXBuffer* createD3DXBuffer(const void* data, size_t size) {
    auto* buffer = new (std::nothrow) D3DXBuffer(size);
    if (!buffer) return nullptr;
    if (!buffer->valid()) {
        buffer->Release();
        return nullptr;
    }
    if (size) std::memcpy(buffer->GetBufferPointer(), data, size);
    return buffer;
}

ID3DXBuffer* createD3DXMessageBuffer(const std::string& text) {
    if (text.empty()) return nullptr;
    return createD3DXBuffer(text.c_str(), text.size() + 1);
}
