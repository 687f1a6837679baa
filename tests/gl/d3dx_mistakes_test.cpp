// The mistakes an author makes every day, each with the exact message buffer
// the compiler hands back: every message at the file, line and column where
// the token it is about starts (counted in the fixture: bytes from 1, a tab
// as one), with the era's compiler's code and words. The codes and the
// phrases in quotes below are the era's compiler's, as its output recorded
// in public build logs shows them ("error X3004: undeclared identifier
// 'foo'", "error X3013: 'modf': no matching 1 parameter intrinsic function",
// "warning X3206: implicit truncation of vector type", "warning X3205:
// conversion from larger type to smaller, possible loss of data", "warning
// X4000: use of potentially uninitialized variable", "error X3504: array
// index out of bounds", "error X3018: invalid subscript 'w'", "error X3003:
// redefinition of 'x'", "error X3080: 'PS': function must return a value",
// "error X3000: syntax error: unexpected token", "error X3501: 'main':
// entrypoint not found", "error X3502: 'f': input parameter 'inputs' missing
// semantics", "error X3503: 'vertexMain': function return value missing
// semantics", "error X1507: failed to open source file: 'n.h'",
// "error X3500: 'trace': recursive functions not allowed", "error X3507:
// 'main': Not all control paths return a value", "error X3025:
// l-value specifies const object", "error X3014: incorrect number of
// arguments to numeric-type constructor", "error X3000: unrecognized
// identifier 'float16_t'", "error X4532:
// cannot map expression to ... instruction set", "error X3017: cannot
// implicitly convert from 'const float2' to 'float3'"); what follows them is
// tovu's own help.
#include <gtest/gtest.h>

#include <filesystem>

#include "d3dx_test_support.h"

namespace {

const std::string kHead =
    "float4 Clock : register(c0);\n"
    "sampler2D Noise : register(s1);\n"
    "sampler3D Volume : register(s2);\n";

struct Mistake {
    const char* name;
    std::string source;  // main.fx
    const char* entry;
    const char* profile;
    bool compiles;
    std::string messages;  // exact
};

const Mistake kMistakes[] = {
    {"a name never declared",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return fog * uv.x;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(5,12): error X3004: undeclared identifier 'fog'\n"},
    {"a misspelt local",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float weight = uv.x;\n"
             "    return wieght;\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(6,12): error X3004: undeclared identifier 'wieght'; did you mean 'weight'?\n"},
    {"a misspelt intrinsic",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return lenght(uv);\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,12): error X3004: undeclared identifier 'lenght'; did you mean 'length'?\n"},
    {"an intrinsic with one argument too many",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return length(uv, uv);\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(5,12): error X3013: 'length': no matching 2 parameter intrinsic function\n"},
    {"a function of the file called with too few arguments",
     kHead + "float glow(float x, float y) { return x * y; }\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return glow(uv.x);\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(6,12): error X3013: 'glow': no matching 1 parameter function\n"},
    {"a ';' missing before return",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float4 c = float4(uv, 0, 1)\n"
             "    return c;\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(6,5): error X3000: syntax error: unexpected token 'return'; expected ';' after ')' (line 5)\n"},
    // glslang's parser takes this one without a word.
    {"a ';' missing between declarations",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float3 c = float3(uv, 0)\n"
             "    float a = 1;\n"
             "    return float4(c * a, 1);\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(6,5): error X3000: syntax error: unexpected token 'float'; expected ';' after ')' (line 5)\n"},
    // Where the era's compiler stops: at the token after the value.
    {"a ';' missing before the '}' on the same line",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return uv.xyxy }\n",
     "ps_main", "ps_3_0", false, "main.fx(5,20): error X3000: syntax error: unexpected token '}'; expected ';'\n"},
    {"a '}' missing",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    if (uv.x > 0.5) {\n"
             "        return 1;\n"
             "    return 0;\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,21): error X3000: syntax error: unexpected end of file; the '{' of line 5 is never closed\n"},
    {"a type that does not exist",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float5 glow = 1;\n"
             "    return glow;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(5,5): error X3000: unrecognized identifier 'float5'\n"},
    {"a constructor short of a component",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return float4(uv, 0);\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,12): error X3014: incorrect number of arguments to numeric-type constructor\n"},
    {"a const assigned to",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    const float k = 0.5;\n"
             "    k = uv.x;\n"
             "    return k;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(6,5): error X3025: l-value specifies const object\n"},
    {"a vector where a matrix is wanted",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float4x4 m = uv;\n"
             "    return m[0];\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(5,16): error X3017: cannot implicitly convert from 'float2' to 'float4x4'\n"},
    {"a struct where a vector is wanted",
     kHead + "struct Light { float3 colour; float power; };\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    Light light = (Light)0;\n"
             "    float3 c = light;\n"
             "    return float4(c, 1);\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(7,14): error X3017: cannot implicitly convert from 'Light' to 'float3'\n"},
    // Tests on Windows show these refused: HLSL converts between structs
    // and arrays of the same components, not a vector into a struct, not
    // components of other types.
    {"a vector assigned to a struct of as many components",
     kHead + "struct Light { float3 colour; float power; };\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    Light light;\n"
             "    light = float4(uv, 0, 1);\n"
             "    return light.power;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(7,11): error X3017: cannot implicitly convert from 'float4' to 'Light'\n"},
    {"an int array for a float array",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    int counts[4] = {1, 2, 3, 4};\n"
             "    float weights[4] = counts;\n"
             "    return weights[0];\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(6,22): error X3017: cannot implicitly convert from 'int[4]' to 'float[4]'\n"},
    {"a struct for a parameter of a struct of other component types",
     kHead + "struct Light { float3 colour; float power; };\n"
             "struct Lamp { float3 colour; int power; };\n"
             "float shine(Lamp lamp) { return lamp.power; }\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    Light light = (Light)0;\n"
             "    return shine(light);\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(9,12): error X3013: 'shine': no matching 1 parameter function\n"},
    {"an array returned as a struct of other component types",
     kHead + "struct Lamp { float3 colour; int power; };\n"
             "Lamp lamp(float4 v) {\n"
             "    float f[4] = {v.x, v.y, v.z, v.w};\n"
             "    return f;\n"
             "}\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return lamp(uv.xyxy).power; }\n",
     "ps_main", "ps_3_0", false,
     "main.fx(7,5): error X3017: cannot implicitly convert the returned value to the function's return type\n"},
    {"a struct member misspelt",
     kHead + "struct Light { float3 colour; float power; };\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    Light light = (Light)0;\n"
             "    return float4(light.color, 1);\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(7,25): error X3018: invalid subscript 'color'; did you mean 'colour'?\n"},
    {"a component a float2 does not have",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return uv.z;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(5,15): error X3018: invalid subscript 'z'\n"},
    {"an index past the end of an array",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float weights[3] = { 0.25, 0.5, 0.25 };\n"
             "    return weights[3];\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(6,19): error X3504: array index out of bounds\n"},
    {"a local declared twice",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float a = uv.x;\n"
             "    float a = uv.y;\n"
             "    return a;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(6,11): error X3003: redefinition of 'a'\n"},
    {"a path that returns nothing",
     kHead + "float shade(float x) {\n"
             "    if (x > 0) return x;\n"
             "}\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return shade(uv.x); }\n",
     "ps_main", "ps_3_0", false, "main.fx(4,7): error X3507: 'shade': Not all control paths return a value\n"},
    {"a function that calls itself",
     kHead + "float fold(float x) {\n"
             "    return x > 1 ? fold(x - 1) : x;\n"
             "}\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return fold(uv.x); }\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,20): error X3500: 'fold': recursive functions not allowed: 'fold' (line 4) calls itself\n"},
    {"two functions that call each other through a declaration",
     kHead + "float even(float x);\n"
             "float odd(float x) { return x > 0 ? even(x - 1) : 0; }\n"
             "float even(float x) { return x > 0 ? odd(x - 1) : 1; }\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return even(uv.x); }\n",
     "ps_main", "ps_3_0", false,
     "main.fx(6,38): error X3500: 'even': recursive functions not allowed: 'even' (line 6) calls 'odd', which "
     "leads back to it\n"},
    // glslang links a call of the entry made before its body to the
    // declaration, not to the body.
    {"the entry called by a function it calls",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR;\n"
             "float twice(float2 uv) { return ps_main(uv).x * 2; }\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return twice(uv); }\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,33): error X3500: 'twice': recursive functions not allowed: 'twice' (line 5) calls 'ps_main', "
     "which leads back to it\n"},
    {"a function declared and never defined",
     kHead + "float glow(float x);\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return glow(uv.x);\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(6,12): error X9000: 'glow': the function is declared (line 4) but never defined\n"},
    {"a function called with the parameters of its declaration, not of its body",
     kHead + "float glow(float x);\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return glow(uv.x);\n"
             "}\n"
             "float glow() { return 1; }\n",
     "ps_main", "ps_3_0", false,
     "main.fx(6,12): error X9000: 'glow': the function is declared (line 4) with parameters that its body (line 8) "
     "does not take\n"},
    {"an input without a semantic",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0, float4 tint) : COLOR {\n"
             "    return tint * uv.x;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(4,46): error X3502: 'ps_main': input parameter 'tint' missing semantics\n"},
    {"a struct input whose members lack semantics",
     kHead + "struct Surface { float2 uv; float4 tint; };\n"
             "float4 ps_main(Surface s) : COLOR {\n"
             "    return s.tint * s.uv.x;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(5,24): error X3502: 'ps_main': input parameter 's' missing semantics\n"},
    {"a result without a semantic",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) {\n"
             "    return uv.x;\n"
             "}\n",
     "ps_main", "ps_3_0", false, "main.fx(4,8): error X3503: 'ps_main': function return value missing semantics\n"},
    {"tex2D on the volume",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return tex2D(Volume, uv);\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,12): error X3013: 'tex2D': no matching 2 parameter intrinsic function: it samples a sampler2D, "
     "and 'Volume' is a sampler3D (tex3D samples it)\n"},
    {"a texture shader that samples",
     kHead + "float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR {\n"
             "    return tex3D(Volume, p);\n"
             "}\n",
     "ts_main", "tx_1_0", false,
     "main.fx(5,12): error X4532: cannot map expression to tx_1_0 instruction set: a texture shader cannot "
     "sample a texture ('tex3D')\n"},
    // A function is known from its declaration on, as in C.
    {"a function called before it is declared",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return glow(uv.x);\n"
             "}\n"
             "float glow(float x) { return x * x; }\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,12): error X3004: undeclared identifier 'glow': it is declared after this use (line 7)\n"},
    // noise() is of texture shaders; glslang crashed on it in either.
    {"noise in a pixel shader",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    return noise(uv);\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,12): error X4532: cannot map expression to pixel shader instruction set: noise() is of texture "
     "shaders only\n"},
    {"noise in a texture shader",
     kHead + "float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR {\n"
             "    return noise(p * 4);\n"
             "}\n",
     "ts_main", "tx_1_0", false,
     "main.fx(5,12): error X9000: 'noise': tovu does not compute noise() in a texture shader; a noise function "
     "of the file's own takes its place\n"},
    {"a vector cut short",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "\tfloat2 t = Clock.xyz;\n"
             "\treturn t.xyxy;\n"
             "}\n",
     "ps_main", "ps_3_0", true, "main.fx(5,13): warning X3206: implicit truncation of vector type\n"},
    {"a float stored in an int",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    int band = uv.x * 10;\n"
             "    return band / 10.0;\n"
             "}\n",
     "ps_main", "ps_3_0", true,
     "main.fx(5,16): warning X3205: conversion from larger type to smaller, possible loss of data\n"},
    {"a local read before it is set",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float c;\n"
             "    if (uv.x > 0.5) c = 1;\n"
             "    return c;\n"
             "}\n",
     "ps_main", "ps_3_0", true, "main.fx(7,12): warning X4000: use of potentially uninitialized variable 'c'\n"},
    // What modf, frexp, an out parameter and every case of a switch set is
    // set; only the path past the if reads c unset.
    {"set on some paths only",
     kHead + "void split(float x, out float a) { a = x; }\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float whole, exponent, piece, c;\n"
             "    float f = modf(uv.y, whole) + frexp(uv.x, exponent);\n"
             "    split(uv.x, piece);\n"
             "    int k;\n"
             "    switch (int(uv.x * 3)) { case 0: k = 1; break; default: k = 2; break; }\n"
             "    if (uv.x > 0.5) c = 1;\n"
             "    return f * whole * exponent * piece * k * c;\n"
             "}\n",
     "ps_main", "ps_3_0", true, "main.fx(12,47): warning X4000: use of potentially uninitialized variable 'c'\n"},
    {"the entry point misspelt", kHead + "float4 ps_mian(float2 uv : TEXCOORD0) : COLOR { return 1; }\n", "ps_main",
     "ps_3_0", false, "main.fx(1,1): error X3501: 'ps_main': entrypoint not found\n"},
    {"an include that is not there",
     "#include \"lib/colours.fxh\"\n" + kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return 1; }\n",
     "ps_main", "ps_3_0", false, "main.fx(1,10): error X1507: failed to open source file: 'lib/colours.fxh'\n"},
    // Every fault of the file, in its order.
    {"three faults",
     kHead + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
             "    float a = fog;\n"
             "    float b = (float)uv + mist;\n"
             "    return float4(a, b, 0, 1) * lenght(uv);\n"
             "}\n",
     "ps_main", "ps_3_0", false,
     "main.fx(5,15): error X3004: undeclared identifier 'fog'\n"
     "main.fx(6,27): error X3004: undeclared identifier 'mist'\n"
     "main.fx(7,33): error X3004: undeclared identifier 'lenght'; did you mean 'length'?\n"},
};

TEST(CommonMistakes, EachIsOneMessageAtItsTokenInTheErasWords) {
    for (const Mistake& mistake : kMistakes) {
        SCOPED_TRACE(mistake.name);
        ScratchDirectory scratch;
        scratch.write("main.fx", mistake.source);
        Compiled compiled = compileFile("main.fx", mistake.entry, mistake.profile);
        EXPECT_EQ(compiled.hr == D3D_OK, mistake.compiles);
        EXPECT_EQ(compiled.messages, mistake.messages);
    }
}

// An error in an included file is at its own line and column, named as it
// was included.
TEST(CommonMistakes, AFaultInAnIncludedFileIsPlacedInThatFile) {
    ScratchDirectory scratch;
    scratch.write("main.fx",
                  "#include \"lib/colours.fxh\"\n"
                  "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return tint(uv); }\n");
    std::filesystem::create_directory("lib");
    scratch.write("lib/colours.fxh",
                  "// Colours.\n"
                  "float4 tint(float2 uv) {\n"
                  "    return float4(uv, 0, 1) * sepia;\n"
                  "}\n");
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_NE(compiled.hr, D3D_OK);
    EXPECT_EQ(compiled.messages, "lib/colours.fxh(3,31): error X3004: undeclared identifier 'sepia'\n");
}

}  // namespace
