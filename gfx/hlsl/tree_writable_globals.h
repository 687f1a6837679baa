// Global constants that a shader writes, as the era's compiler allowed them
// under D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY: each written one becomes
// a variable of the shader's own, set from the constant where the entry
// point starts, so that its register is read once and every read after a
// write sees the written value. (glslang, told so, lets the writes through.)
#pragma once

namespace glslang {
class TIntermediate;
}

void giveWrittenGlobalsCopies(glslang::TIntermediate& intermediate);
