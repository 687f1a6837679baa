#include "gfx/d3dx/d3dx_buffer.h"

#include <cstring>
#include <new>

#include "gfx/gl/com_object.h"

namespace {

class D3DXBuffer final : public GlObject<ID3DXBuffer> {
public:
    explicit D3DXBuffer(size_t size) : bytes_(new (std::nothrow) unsigned char[size ? size : 1]), size_(size) {}

    bool valid() const { return bytes_ != nullptr; }

    LPVOID GetBufferPointer() override { return bytes_; }
    DWORD GetBufferSize() override { return DWORD(size_); }

private:
    ~D3DXBuffer() override { delete[] bytes_; }
    void lastReferenceGone() override { delete this; }

    unsigned char* bytes_;
    size_t size_;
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
