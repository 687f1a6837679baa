#include "gfx/d3dx/driver_verdict.h"

#include "gfx/d3dx/texture_shader.h"
#include "gfx/gl/frame_watchdog.h"
#include "gfx/gl/gl_context.h"
#include "gfx/gl/pixel_shader.h"
#include "gfx/gl/vertex_program.h"
#include "gfx/hlsl/messages.h"

namespace {

std::string rendererName() {
    const GLubyte* renderer = glGetString(GL_RENDERER);
    return renderer ? reinterpret_cast<const char*>(renderer) : "unnamed";
}

bool buildProgram(const ShaderContainerView& view, int version, std::string* why) {
    if (view.profile == ShaderProfile::tx_1_0) {
        GLuint program = 0;
        if (!buildTextureShaderProgram(view, version, &program, why)) return false;
        GlProgram owned;
        owned.name = program;
        deleteProgram(&owned);
        return true;
    }
    GlProgram program;
    if (!buildPixelShaderProgram(view, version, &program, why)) return false;
    deleteProgram(&program);
    return true;
}

// Each line of the driver's log becomes a message of its own: it speaks of
// lines of the translation, which the author never sees, so all of it goes
// to the top of the file, after what it is.
void addRefusal(const std::string& fileName, const std::string& renderer, const std::string& why,
                CompileMessages* messages) {
    std::string intro = "the device on " + renderer + " refuses this shader: ";
    size_t start = 0;
    while (start < why.size()) {
        size_t end = why.find('\n', start);
        if (end == std::string::npos) end = why.size();
        std::string line = why.substr(start, end - start);
        if (!line.empty()) messages->error(fileName, 1, 1, intro + line);
        start = end + 1;
    }
    if (!messages->hasError()) messages->error(fileName, 1, 1, intro + "no reason given");
}

}  // namespace

DriverJudgement judgeOnGlDriver(const std::string& fileName, const std::vector<uint32_t>& container) {
    DriverJudgement judgement;
    CompileMessages messages;
    ShaderContainerView view;
    std::string why;
    if (container.empty() || !readShaderContainer(container.data(), &view)) {
        judgement.verdict = DriverVerdict::refused;
        messages.error(fileName, 1, 1, "invalid byte code");
    } else if (GlContext* context = createWindowlessGlContext(&why)) {
        std::string renderer = rendererName();
        judgement.glslVersion = glslVersionOfCurrentContext();
        WatchedLoadWork work(
            "tovu-compile: the GL driver has been compiling the shader for more than 2 s and is still at it. Ctrl+C "
            "ends tovu-compile.");
        judgement.verdict =
            buildProgram(view, judgement.glslVersion, &why) ? DriverVerdict::accepted : DriverVerdict::refused;
        if (judgement.verdict == DriverVerdict::refused) addRefusal(fileName, renderer, why, &messages);
        destroyGlContext(context);
    } else {
        messages.warning(fileName, 1, 1, "not checked on a GL driver, so tovu may still refuse it: " + why);
    }
    judgement.messages = formatCompileMessages(messages);
    return judgement;
}
