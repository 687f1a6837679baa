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
    // The program prints the buffer with a line end of its own ("Error : %s\n"):
    // one after the last line as well would print an empty line.
    size_t length = text.find_last_not_of("\r\n");
    if (length == std::string::npos) return nullptr;
    return createD3DXBuffer(text.substr(0, length + 1).c_str(), length + 2);
}
