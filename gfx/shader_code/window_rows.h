// A pixel shader that the device may draw straight into the window, whose
// rows GL counts from the bottom, while the shader must go on seeing
// Direct3D's rows, the top one first. The uniform float tovu_windowHeight
// says which: 0 for a target that keeps Direct3D's row order (GL's default
// for an unset uniform, so a program that never sets it draws as before),
// the window's height in pixels when drawing into the window. The device's
// vertex stage flips its rows by it; the fragment stage's reads of the
// pixel's position (gl_FragCoord, so VPOS too) and of the vertical
// derivative (ddy is dFdy, whose sign follows the rows) are rewritten here.
#pragma once

#include <string>

// The uniform's name, shared by both stages of a program.
extern const char kWindowHeightUniform[];

// Rewrites a fragment shader's GLSL (as the translation writes it: "#version"
// first, one "void main()") so that it reads Direct3D's rows under either
// value of the uniform. False when the source is not in that form.
bool followWindowRows(std::string* fragmentSource);
