// The additive recurrence that fills the noise texture. Seeded once, never
// reset: every build continues the sequence, so a reload gives new noise.
#pragma once

#include "gfx/d3dx9.h"

struct NoiseGenerator {
    INT acc;
    INT inc;
    INT drift;
};

extern NoiseGenerator noiseGenerator;

// One step: a value from -1.0000031 to 0.999972522.
FLOAT nextNoiseValue();

// The fill callback: four consecutive values as the texel's x, y, z and w.
// The texel's position plays no part.
VOID WINAPI fillNoiseTexel(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* texelSize,
                           LPVOID userData);
