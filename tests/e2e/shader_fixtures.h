// Tiny shader sets whose pixels can be worked out by hand, each with the
// colour it must put at a pixel. The program draws at 1280x1024 and hands
// pixel (i, j) the texture coordinate ((i + 0.5) / 1280, (j + 0.5) / 1024).
#pragma once

#include <cmath>
#include <string>

namespace tovu::test {

struct Rgb {
    int r, g, b;
};

inline int toByte(double v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<int>(std::lround(v * 255.0));
}

inline double texCoordU(int i) { return (i + 0.5) / 1280.0; }
inline double texCoordV(int j) { return (j + 0.5) / 1024.0; }

// Every set needs a texture shader, or the load stops before the textures.
inline const char* const kPlainTextureShader =
    "float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR { return float4(p, 1); }\n";

// The scene holds the texture coordinate and a blue of 2.0; the final pass
// halves it. Blue at full scale shows that the scene target kept a value
// above 1, red and green that each pixel got its own texel of the scene.
inline std::string gradientShaders() {
    return std::string(
               "sampler2D scene : register(s0);\n"
               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 2.0, 1.0); }\n"
               "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv) * 0.5; }\n") +
           kPlainTextureShader;
}
inline Rgb gradientPixel(int i, int j) { return {toByte(texCoordU(i) * 0.5), toByte(texCoordV(j) * 0.5), 255}; }

// One colour everywhere, passed through the scene target.
inline std::string flatShaders(double r, double g, double b) {
    return "sampler2D scene : register(s0);\n"
           "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(" +
           std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) +
           ", 1.0); }\n"
           "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n" +
           kPlainTextureShader;
}

// The noise texture stretched over the screen, mapped from [-1, 1) to
// [0, 1): each of its 64x64 texels covers 20x16 pixels.
inline std::string noiseShaders() {
    return std::string(
               "sampler2D scene : register(s0);\n"
               "sampler2D noise : register(s1);\n"
               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return tex2D(noise, uv) * 0.5 + 0.5; }\n"
               "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n") +
           kPlainTextureShader;
}
constexpr int kNoiseTexelWidth = 20;
constexpr int kNoiseTexelHeight = 16;
// The third texel of the first row holds draws 9 to 12 of the generator from
// its seeds: 0.260010570, 0.604463518, -0.594758868 (alpha is not shown).
inline Rgb firstLoadNoiseTexel2() {
    return {toByte(0.260010570 * 0.5 + 0.5), toByte(0.604463518 * 0.5 + 0.5), toByte(-0.594758868 * 0.5 + 0.5)};
}

// Red rises by a tenth per second of c0.x.
inline std::string clockShaders() {
    return std::string(
               "float4 clock : register(c0);\n"
               "sampler2D scene : register(s0);\n"
               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(frac(clock.x * 0.1), 0, 0, 1); }\n"
               "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n") +
           kPlainTextureShader;
}
// Red climbs this much a second and starts again from 0 every 10 s, so that
// a slow start never finds it stuck at the top.
constexpr double kClockRedPerSecond = 0.1 * 255.0;
constexpr int kClockRedPeriod = 255;

// The gradient set with an undeclared name on line 2.
inline std::string brokenShaders() {
    return std::string(
               "sampler2D scene : register(s0);\n"
               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, undeclaredThing, 1.0); }\n"
               "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv) * 0.5; }\n") +
           kPlainTextureShader;
}
constexpr int kBrokenLine = 2;
inline const char* const kBrokenName = "undeclaredThing";

// The gradient set whose final pass does not compile: the load stops after
// creating the scene shader, so frames run with a partial set.
inline std::string brokenFinalPassShaders() {
    return std::string(
               "sampler2D scene : register(s0);\n"
               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 2.0, 1.0); }\n"
               "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv) * undeclaredHalf; }\n") +
           kPlainTextureShader;
}

}  // namespace tovu::test
