// One frame: the hot keys, the clock, the constant block and the two passes.
#pragma once

#include "gfx/d3d9.h"

// Filtering of samplers 0 to 2: off (0) at start, flipped by F6.
extern INT filterEnabled;

struct FrameClock {
    DWORD lastTick;  // timeGetTime at the previous drawn frame
    BOOL started;
};

struct ConstantRegister {
    FLOAT x, y, z, w;
};

// c0 to c63, uploaded whole in every drawn frame; only c0.x, the elapsed
// seconds, ever changes.
struct PixelConstantBlock {
    ConstantRegister registers[64];
};

struct QuadVertex {
    FLOAT x, y, z, rhw;
    FLOAT u, v;
};

// Pre-transformed, so that pixel (i, j) of the 1280 x 1024 targets receives
// the centre of texel (i, j) as its texture coordinate.
struct FullScreenQuad {
    QuadVertex vertices[4];
};

extern FrameClock frameClock;
extern PixelConstantBlock pixelConstantBlock;
extern const FullScreenQuad fullScreenQuad;

// The hot keys, then drawFrame.
void renderFrame();

// The frame after the hot keys: nothing while the scene shader is missing,
// else the scene and final passes with c0.x as the block holds it (which
// the clock then advances) and the filters as filterEnabled says, then
// EndScene and Present. A program with no keyboard (tovu-render) sets the
// block and the flag and calls this alone.
void drawFrame();
