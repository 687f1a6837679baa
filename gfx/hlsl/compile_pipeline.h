// One HLSL entry point through glslang's HLSL front end into SPIR-V, in the
// container that the device and the texture shader take. This is the part
// that may crash on hostile input, so it runs where a crash costs nothing
// (see compile_worker.h); it touches no file and no GL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/common/reload_stages.h"
#include "gfx/shader_code/shader_container.h"

enum class IncludeKind { local, system };

struct IncludeFile {
    std::string name;  // how messages name it
    std::string text;
    std::string error;  // why a file found under the name cannot be read
};

// Asked for each #include while the source is preprocessed. False when the
// include cannot be had; with an error when there is one to tell.
using IncludeSource = std::function<bool(IncludeKind kind, const std::string& requested,
                                         const std::string& includerName, IncludeFile* out)>;

struct HlslSource {
    std::string fileName;  // names the main file in messages
    std::string text;
    std::vector<std::pair<std::string, std::string>> macros;
    std::string entryPoint;
    ShaderProfile profile = ShaderProfile::ps_3_0;
    // D3DXSHADER_PACKMATRIX_ROWMAJOR: a matrix without row_major,
    // column_major or a pack pragma is row_major.
    bool rowMajorMatrices = false;
    // D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY: the shader may write its
    // global constants, each write going to a copy of its own.
    bool backwardsCompatible = false;
};

struct HlslCompileResult {
    bool ok = false;
    std::vector<uint32_t> container;  // empty unless ok
    std::string messages;             // editor form, one message per line; may be ""
    // Where the compile's time went, and all of it, as its process saw it.
    ReloadStageTimes stageTimes;
    double compileMs = 0;
};

// glslang is initialised by the first call (or by prepareHlslCompiler) and
// finalised at exit; a call keeps nothing once it returns.
HlslCompileResult compileHlsl(const HlslSource& source, const IncludeSource& includes);

// glslang's initialisation, which builds its built-in symbol tables: a
// helper started ahead of its first compile does it before it is asked.
void prepareHlslCompiler();
