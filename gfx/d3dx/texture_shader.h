// Internal to gfx/d3dx: the GL program that fills a volume from a texture
// shader, for the fill and for judging a texture shader on a driver.
#pragma once

#include <string>

#include "gfx/gl/gl_api.h"
#include "gfx/shader_code/shader_container.h"

// The program of a tx_1_0 byte code on the current context, translated to
// GLSL of that version. False with the reason (SPIRV-Cross's, GL's log) in
// *why.
bool buildTextureShaderProgram(const ShaderContainerView& view, int glslVersion, GLuint* out, std::string* why);
