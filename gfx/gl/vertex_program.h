// The vertex side that Direct3D 9 supplies implicitly: pre-transformed
// vertices described by an FVF code, fed by semantic into a pixel shader's
// inputs, and the fixed-function pixel stage for SetPixelShader(NULL).
#pragma once

#include <string>
#include <vector>

#include "gfx/d3d9.h"
#include "gfx/gl/gl_api.h"
#include "gfx/shader_code/glsl_translation.h"

constexpr int kMaxTextureCoordinateSets = 8;

// Attribute locations of the generated vertex shader. Attributes that the
// FVF lacks keep GL's current values: colour 0 white, the rest zero.
enum : GLuint {
    kAttribPosition = 0,
    kAttribColor0 = 1,
    kAttribColor1 = 2,
    kAttribTexcoord0 = 3,
    kAttribCount = kAttribTexcoord0 + kMaxTextureCoordinateSets,
};

struct FvfLayout {
    UINT size = 0;  // bytes of one vertex
    bool pretransformed = false;
    int colorOffset[2] = {-1, -1};
    int texcoordOffset[kMaxTextureCoordinateSets];
    int texcoordSize[kMaxTextureCoordinateSets];  // floats per set
    int texcoordCount = 0;
};

// False for a code without a position or with bits this layer does not know.
bool fvfLayoutOf(DWORD fvf, FvfLayout* out);

// A linked program with what a draw updates on it.
struct GlProgram {
    GLuint name = 0;
    GLint halfTargetSizeLocation = -1;
    GLint constantsLocation = -1;
    int constantCount = 0;
    unsigned long long uploadedConstantsVersion = 0;  // 0: never uploaded
    GLint intConstantsLocation = -1, boolConstantsLocation = -1;
    unsigned long long uploadedFlowControlVersion = 0;
    float uploadedHalfWidth = 0, uploadedHalfHeight = 0;
    // 0 while the draws go to a target, the window's height while they go
    // straight into the window (window_rows.h).
    GLint windowHeightLocation = -1;
    float uploadedWindowHeight = 0;
    // What the device's depth bookkeeping must know of the fragment stage;
    // read from the GLSL text, so a false positive only costs speed.
    bool writesDepth = false;
    bool mayDiscard = false;
};

// The GLSL version that shaders are translated to for the current context.
int glslVersionOfCurrentContext();

// One GL shader stage, or 0 with GL's log added to *log.
GLuint compileGlShader(GLenum stage, const std::string& source, std::string* log);
// Links the two stages with outputName at colour 0 (none: GL's choice). False
// with GL's log added to *log; the stages stay the caller's either way.
bool linkGlProgram(GLuint vertex, GLuint fragment, const std::string& outputName, std::string* log, GLuint* out);

// Compiles the translation, generates the vertex shader that feeds its
// inputs, links both and binds samplers to their units. False with GL's
// log in *log; nothing is left behind then.
bool linkPixelProgram(const GlslShader& glsl, GlProgram* out, std::string* log);
void deleteProgram(GlProgram* program);

// The fixed-function pixel stage: the stage-0 texture (of the given
// dimension, 0 for none) modulated by the vertex colour.
bool linkFixedFunctionProgram(int textureDimension, GlProgram* out, std::string* log);
