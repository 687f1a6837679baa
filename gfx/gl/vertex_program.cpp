#include "gfx/gl/vertex_program.h"

#include <cstdio>

#include "gfx/gl/live_counts.h"
#include "gfx/shader_code/window_rows.h"

namespace {

// The bits of a texture coordinate set's size, from bit 16 + 2 * set.
constexpr int kFvfTexSizeShift = 16;
// Floats per texture coordinate set for those two bits: D3DFVF_TEXTUREFORMAT2
// (0), 3 (1), 4 (2) and 1 (3).
constexpr int kTexSizeFromBits[4] = {2, 3, 4, 1};

int blendWeightBytes(DWORD position) {
    // XYZB1 .. XYZB5: that many floats after x, y, z.
    if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5 && (position & 1) == 0)
        return 4 * int((position - D3DFVF_XYZRHW) / 2);
    return -1;
}

const char* swizzleFor(const std::string& type) {
    if (type == "float") return ".x";
    if (type == "vec2") return ".xy";
    if (type == "vec3") return ".xyz";
    return "";
}

bool startsWith(const std::string& text, const char* prefix, int* index) {
    size_t length = std::char_traits<char>::length(prefix);
    if (text.compare(0, length, prefix) != 0) return false;
    *index = 0;
    for (size_t i = length; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *index = *index * 10 + (text[i] - '0');
    }
    return true;
}

// What feeds one fragment input: a vertex attribute picked by semantic.
std::string sourceOf(const GlslInput& input) {
    int index = 0;
    std::string swizzle = swizzleFor(input.type);
    if (startsWith(input.semantic, "TEXCOORD", &index) && index < kMaxTextureCoordinateSets)
        return "tovu_texcoord" + std::to_string(index) + swizzle;
    if (startsWith(input.semantic, "COLOR", &index) && index < 2) return "tovu_color" + std::to_string(index) + swizzle;
    if (input.semantic == "VPOS" || input.semantic == "POSITION")
        return "vec4(tovu_position.xy, tovu_position.z, 1.0)" + swizzle;
    // What no vertex gives reads as Direct3D 9's fixed-function defaults
    // give it, (0, 0, 0, 1), as a missing component of what they do give
    // reads 0 for x, y, z and 1 for w.
    return "vec4(0.0, 0.0, 0.0, 1.0)" + swizzle;
}

// In the fragment shader's GLSL version: the qualifiers of its inputs
// (sample, for one) must be declared on the outputs too.
std::string vertexShaderSource(const std::string& versionLine, const std::vector<GlslInput>& inputs) {
    std::string source = versionLine +
                         "layout(location = 0) in vec4 tovu_position;\n"
                         "layout(location = 1) in vec4 tovu_color0;\n"
                         "layout(location = 2) in vec4 tovu_color1;\n";
    for (int set = 0; set < kMaxTextureCoordinateSets; ++set)
        source += "layout(location = " + std::to_string(kAttribTexcoord0 + set) + ") in vec4 tovu_texcoord" +
                  std::to_string(set) + ";\n";
    source += "uniform vec2 tovu_halfTargetSize;\n";
    source += std::string("uniform float ") + kWindowHeightUniform + ";\n";
    for (const GlslInput& input : inputs) source += input.qualifiers + "out " + input.type + " " + input.name + ";\n";
    // Direct3D puts pixel centres at whole coordinates, GL at halves: the
    // half-pixel shift makes pixel (i, j) see what Direct3D gives at (i, j).
    // A target keeps Direct3D's rows as they are; into the window, whose
    // rows GL counts from the bottom, they are flipped here (window_rows.h).
    source +=
        "void main() {\n"
        "    float w = tovu_position.w != 0.0 ? 1.0 / tovu_position.w : 1.0;\n"
        "    vec2 ndc = (tovu_position.xy + 0.5) / tovu_halfTargetSize - 1.0;\n";
    source += std::string("    if (") + kWindowHeightUniform + " > 0.0) ndc.y = -ndc.y;\n";
    source += "    gl_Position = vec4(ndc, 2.0 * tovu_position.z - 1.0, 1.0) * w;\n";
    for (const GlslInput& input : inputs) source += "    " + input.name + " = " + sourceOf(input) + ";\n";
    source += "}\n";
    return source;
}

}  // namespace

int glslVersionOfCurrentContext() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return glslVersionForGl(major, minor);
}

GLuint compileGlShader(GLenum stage, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text_log(size_t(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &text_log[0]);
    *log += (stage == GL_VERTEX_SHADER ? "GL vertex shader: " : "GL fragment shader: ");
    *log += text_log.c_str();
    glDeleteShader(shader);
    return 0;
}

bool linkGlProgram(GLuint vertex, GLuint fragment, const std::string& outputName, std::string* log, GLuint* out) {
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    if (!outputName.empty()) glBindFragDataLocation(program, 0, outputName.c_str());
    glLinkProgram(program);
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text(size_t(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, &text[0]);
        *log += "GL link: ";
        *log += text.c_str();
        glDeleteProgram(program);
        return false;
    }
    *out = program;
    return true;
}

bool fvfLayoutOf(DWORD fvf, FvfLayout* out) {
    constexpr DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                            D3DFVF_TEXCOUNT_MASK | (0xFFFFu << kFvfTexSizeShift);
    if (fvf & ~known) return false;
    FvfLayout layout;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW || position == D3DFVF_XYZW) {
        layout.size = 16;
    } else if (position == D3DFVF_XYZ) {
        layout.size = 12;
    } else if (blendWeightBytes(position) >= 0) {
        layout.size = 12 + UINT(blendWeightBytes(position));
    } else {
        return false;
    }
    layout.pretransformed = position == D3DFVF_XYZRHW;
    if (fvf & D3DFVF_NORMAL) layout.size += 12;
    if (fvf & D3DFVF_PSIZE) layout.size += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout.colorOffset[0] = int(layout.size);
        layout.size += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.colorOffset[1] = int(layout.size);
        layout.size += 4;
    }
    layout.texcoordCount = int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (layout.texcoordCount > kMaxTextureCoordinateSets) return false;
    for (int set = 0; set < layout.texcoordCount; ++set) {
        layout.texcoordOffset[set] = int(layout.size);
        layout.texcoordSize[set] = kTexSizeFromBits[(fvf >> (kFvfTexSizeShift + 2 * set)) & 3];
        layout.size += 4 * UINT(layout.texcoordSize[set]);
    }
    *out = layout;
    return true;
}

bool linkPixelProgram(const GlslShader& glsl, GlProgram* out, std::string* log) {
    const std::string& fragmentSource = glsl.source;
    std::string versionLine = fragmentSource.substr(0, fragmentSource.find('\n') + 1);
    GLuint vertex = compileGlShader(GL_VERTEX_SHADER, vertexShaderSource(versionLine, glsl.inputs), log);
    if (!vertex) return false;
    GLuint fragment = compileGlShader(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    GlProgram program;
    bool linked = linkGlProgram(vertex, fragment, glsl.outputName, log, &program.name);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!linked) return false;
    countGlObjects(+1);
    glUseProgram(program.name);
    for (const GlslSampler& sampler : glsl.samplers) {
        GLint location = glGetUniformLocation(program.name, sampler.name.c_str());
        if (location >= 0) glUniform1i(location, sampler.unit);
    }
    program.halfTargetSizeLocation = glGetUniformLocation(program.name, "tovu_halfTargetSize");
    program.windowHeightLocation = glGetUniformLocation(program.name, kWindowHeightUniform);
    program.writesDepth = fragmentSource.find("gl_FragDepth") != std::string::npos;
    program.mayDiscard = fragmentSource.find("discard") != std::string::npos;
    if (!glsl.constantArrayName.empty() && glsl.constantRegisterCount > 0) {
        program.constantsLocation = glGetUniformLocation(program.name, glsl.constantArrayName.c_str());
        program.constantCount = glsl.constantRegisterCount;
    }
    if (!glsl.intArrayName.empty())
        program.intConstantsLocation = glGetUniformLocation(program.name, glsl.intArrayName.c_str());
    if (!glsl.boolArrayName.empty())
        program.boolConstantsLocation = glGetUniformLocation(program.name, glsl.boolArrayName.c_str());
    *out = program;
    return true;
}

void deleteProgram(GlProgram* program) {
    if (!program->name) return;
    glDeleteProgram(program->name);
    countGlObjects(-1);
    *program = GlProgram();
}

bool linkFixedFunctionProgram(int textureDimension, GlProgram* out, std::string* log) {
    // Direct3D 9's default stage 0: colour = texture * diffuse, alpha = the
    // texture's; without a texture the diffuse colour passes through.
    std::string source =
        "#version 330\n"
        "in vec4 tovu_ff_color;\n"
        "in vec4 tovu_ff_texcoord;\n"
        "out vec4 tovu_ff_out;\n";
    if (textureDimension == 2) source += "uniform sampler2D tovu_stage0;\n";
    if (textureDimension == 3) source += "uniform sampler3D tovu_stage0;\n";
    source += "void main() {\n";
    if (textureDimension == 0) {
        source += "    tovu_ff_out = tovu_ff_color;\n";
    } else {
        source += textureDimension == 2 ? "    vec4 t = texture(tovu_stage0, tovu_ff_texcoord.xy);\n"
                                        : "    vec4 t = texture(tovu_stage0, tovu_ff_texcoord.xyz);\n";
        source += "    tovu_ff_out = vec4(t.rgb * tovu_ff_color.rgb, t.a);\n";
    }
    source += "}\n";
    GlslShader glsl;
    glsl.source = source;
    glsl.inputs = {{"tovu_ff_color", "COLOR0", "vec4", ""}, {"tovu_ff_texcoord", "TEXCOORD0", "vec4", ""}};
    if (textureDimension) glsl.samplers.push_back({"tovu_stage0", 0, textureDimension});
    glsl.outputName = "tovu_ff_out";
    return linkPixelProgram(glsl, out, log);
}
