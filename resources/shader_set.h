// The three entry points of the shader file and their load.
#pragma once

// The file name first, then the entry points of the scene, final and texture
// shaders.
extern const char* const shaderNames[4];

// Releases the whole ResourceSet, compiles the three entry points, makes their
// shader objects and, when all three exist, builds the targets and textures.
// A failure is one console line, and the load stops there.
void loadShaderSet();
