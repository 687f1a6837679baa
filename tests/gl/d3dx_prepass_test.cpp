// The pre-pass on its own: what it makes of each era idiom, and that every
// line stays where the author put it.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/gl/hlsl_prepass.h"

namespace {

std::string prepass(const std::string& text) {
    PrepassContext context;
    return prepassHlsl(text, "main.fx", &context);
}

TEST(D3DXPrepass, RewritesTheEraIdioms) {
    const struct {
        const char* what;
        std::string source;
        std::vector<std::string> expected;  // each must appear in the result
        std::vector<std::string> absent;    // none may
    } cases[] = {
        {"lowest free registers around explicit ones",
         "float4 a : register(c1);\nfloat b;\nfloat4x4 m;\nfloat4 c : register(c3);\nfloat2 d[2];\n",
         {"float b : register(c0)", "float4x4 m : register(c4)", "float2 d[2] : register(c8)"}, {}},
        {"matrix packing by columns, or rows when row_major",
         "float4x3 m;\nrow_major float4x3 r;\nfloat3x4 n;\n",
         {"float4x3 m : register(c0)", "float4x3 r : register(c3)", "float3x4 n : register(c7)"}, {}},
        {"int and bool constants become static at their defaults",
         "bool on = true;\nuniform int steps = 3;\nint2 pair : register(i0);\nfloat f;\n",
         {"static bool on = true;", "static int steps = 3;", "static int2 pair", "float f : register(c0)"},
         {"register(i0)", "uniform"}},
        {"static and packed globals are left alone",
         "static float s = 1;\nstatic const float w[2] = {1, 2};\nfloat4 p : packoffset(c2);\n",
         {"static float s = 1;", "static const float w[2] = {1, 2};", "float4 p : packoffset(c2);"},
         {"register("}},
        {"untyped samplers typed by their use",
         "sampler v : register(s2);\nsampler f;\nfloat4 g(float3 p) { return tex3D(v, p) + tex2D(f, p.xy); }\n",
         {"sampler3D v : register(s2);", "sampler2D f;"}, {}},
        {"effect syntax blanked",
         "texture T < string n = \"a;b\"; >;\nsampler S = sampler_state { Texture = <T>; };\n"
         "float4 k < string UIName = \"k\"; > = 1;\ntechnique X { pass P { PixelShader = compile ps_3_0 f(true); } }\n",
         {"sampler2D S", "float4 k : register(c0)"},
         {"texture", "sampler_state", "technique", "UIName", "compile"}},
        {"fixed is half", "fixed4 f(fixed a, fixed2x2 m) { fixed3 x = a; return x.xyzz; }\n",
         {"half4 f(half a, half2x2 m) { half3 x"}, {"fixed"}},
        {"byte-order mark dropped", "\xEF\xBB\xBF" "float a;\n", {"float a : register(c0);"}, {"\xEF"}},
        {"functions, structs and comments untouched",
         "struct S { float4 c : COLOR0; };\n// float hidden;\nfloat4 f(float x) { float y = x; return y; }\n",
         {"struct S { float4 c : COLOR0; };", "// float hidden;", "float4 f(float x) { float y = x; return y; }"},
         {"register("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = prepass(c.source);
        for (const std::string& text : c.expected) EXPECT_NE(out.find(text), std::string::npos) << text << "\nin\n" << out;
        for (const std::string& text : c.absent) EXPECT_EQ(out.find(text), std::string::npos) << text << "\nin\n" << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(c.source.begin(), c.source.end(), '\n'));
    }
}

TEST(D3DXPrepass, AnIncludeAvoidsTheRegistersOfTheFilesBeforeIt) {
    PrepassContext context;
    prepassHlsl("float4 a : register(c0);\nfloat4 b;\n", "main.fx", &context);
    std::string include = prepassHlsl("float4 c;\nfloat4 d : register(c5);\n", "inc.fxh", &context);
    EXPECT_NE(include.find("float4 c : register(c2)"), std::string::npos) << include;
}

TEST(D3DXPrepass, UnfinishedInputEndsWithoutHanging) {
    for (const char* text : {"float4 a <", "sampler s = sampler_state {", "technique {", "float f(",
                             "/* open", "\"open", "float a[", "texture t <<<", "#define X \\"}) {
        std::string out = prepass(text);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 0) << text;
    }
}

}  // namespace
