// Translations kept for the next time the same byte code is translated to
// the same GLSL version. A load's compiles run at once on the compile lanes,
// which translate what they compiled while the program still waits for
// another entry point; the device and the texture shader then find their
// translation done. A translation depends on the words, the profile and the
// version alone, so a kept one is what a new one would be.
#pragma once

#include <string>

#include "gfx/shader_code/glsl_translation.h"

// translateToGlsl, or what it gave for the same shader and version lately.
bool translateToGlslKept(const ShaderContainerView& shader, GlslShader* out, std::string* message, int glslVersion);
