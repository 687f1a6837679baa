// OpenGL 3.3 core entry points, taken from the system's libOpenGL (glvnd).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
