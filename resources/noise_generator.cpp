#include "resources/noise_generator.h"

NoiseGenerator noiseGenerator = {1, 234567, 890123};

// Overflow is the normal case: the words wrap modulo 2^32.
static INT wrappingAdd(INT a, INT b) { return (INT)((DWORD)a + (DWORD)b); }

FLOAT nextNoiseValue() {
    // The order matters: inc takes drift as it was, drift takes the new acc.
    noiseGenerator.acc = wrappingAdd(noiseGenerator.acc, noiseGenerator.inc);
    noiseGenerator.inc = wrappingAdd(noiseGenerator.inc, noiseGenerator.drift);
    noiseGenerator.drift = wrappingAdd(noiseGenerator.drift, noiseGenerator.acc);
    // An arithmetic shift: the floor of acc / 65536, also for negative acc.
    INT upperHalf = noiseGenerator.acc >> 16;
    return (FLOAT)upperHalf / 32767.9f;
}

VOID WINAPI fillNoiseTexel(D3DXVECTOR4* out, const D3DXVECTOR2*, const D3DXVECTOR2*, LPVOID) {
    out->x = nextNoiseValue();
    out->y = nextNoiseValue();
    out->z = nextNoiseValue();
    out->w = nextNoiseValue();
}
