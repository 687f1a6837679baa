// Direct3DCreate9 and IDirect3D9: one adapter, the X server's GLX.
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/gl/com_object.h"
#include "gfx/gl/device.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/gl_context.h"

namespace {

GLuint compiledShader(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled ? shader : 0;
}

// What the device does first on its context: a float render target of
// about the program's size, a program compiled and linked, one draw over all
// of it (so that every rasteriser thread of a software driver starts), a
// pixel read back. Run in a process of its own (checkGlDriver), where a
// driver that faults on the way costs nothing; it leaves everything to that
// process's exit.
bool firstDrawComesOutRight() {
    constexpr GLsizei kSize = 1024;
    GLuint target = 0, framebuffer = 0, vertexArray = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kSize, kSize, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    GLuint vertex = compiledShader(GL_VERTEX_SHADER,
                                   "#version 330 core\n"
                                   "void main() {\n"
                                   "    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);\n"
                                   "    gl_Position = vec4(corner * 4.0 - 1.0, 0.0, 1.0);\n"
                                   "}\n");
    GLuint fragment = compiledShader(GL_FRAGMENT_SHADER,
                                     "#version 330 core\n"
                                     "out vec4 colour;\n"
                                     "void main() { colour = vec4(0.25, 0.5, 2.0, 1.0); }\n");
    if (!vertex || !fragment) return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    glUseProgram(program);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glViewport(0, 0, kSize, kSize);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    float pixel[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    return glGetError() == GL_NO_ERROR && pixel[0] == 0.25f && pixel[1] == 0.5f && pixel[2] == 2.0f && pixel[3] == 1.0f;
}

constexpr const char* kDriverCheck = "tovu-gl-driver-check";

// The executable started again as the driver check answers it and ends
// before anything of the program runs. NOTE: glibc hands constructors the
// program's arguments.
__attribute__((constructor)) void answerWhenStartedAsDriverCheck(int argc, char** argv, char**) {
    if (argc == 1 && argv && argv[0] && std::strcmp(argv[0], kDriverCheck) == 0)
        answerGlDriverCheck(firstDrawComesOutRight);
}

class GlDirect3D final : public GlObject<IDirect3D9> {
public:
    // driverFailure: why the GL driver did not start, or empty.
    explicit GlDirect3D(const std::string& driverFailure) : driverFailure_(driverFailure) {}

    UINT GetAdapterCount() override { return 1; }

    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override {
        if (!ppReturnedDeviceInterface) return D3DERR_INVALIDCALL;
        *ppReturnedDeviceInterface = nullptr;
        if (Adapter != D3DADAPTER_DEFAULT || !pPresentationParameters) return D3DERR_INVALIDCALL;
        // Only the hardware device exists: GL stands for it.
        if (DeviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // A driver that could not start in the check would fault here too.
        if (!driverFailure_.empty()) {
            std::fprintf(stderr, "CreateDevice: %s\n", driverFailure_.c_str());
            return D3DERR_NOTAVAILABLE;
        }
        return GlDevice::create(hFocusWindow, BehaviorFlags, pPresentationParameters, ppReturnedDeviceInterface);
    }

private:
    ~GlDirect3D() override = default;
    void lastReferenceGone() override { delete this; }

    std::string driverFailure_;
};

}  // namespace

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
    // Like Direct3D 9 itself: null for another SDK version, and null when
    // there is no graphics to be had at all, here an X server without GLX
    // core contexts. A driver that is there but does not start is the
    // device's failure, as a Direct3D 9 adapter whose driver refuses to
    // start is.
    if (SDKVersion != D3D_SDK_VERSION) return nullptr;
    std::string driverFailure;
    if (checkGlDriver(kDriverCheck, &driverFailure) == GlDriverStart::noCoreContexts) return nullptr;
    return new GlDirect3D(driverFailure);
}
