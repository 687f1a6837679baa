// The pre-pass on its own: what it makes of each era idiom, and that every
// line stays where the author put it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "gfx/hlsl/text_prepass.h"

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
        {"int and bool constants stay constants, their int and bool registers taken out",
         "bool on = true;\nuniform int steps : register(i2) = 3;\nint2 pair : register(i0);\nfloat f;\n",
         {"bool on = true;", "uniform int steps", "= 3;", "int2 pair", "float f;"},
         {"register(i", "static"}},
        {"static globals are left alone, a cbuffer's members are globals",
         "static float s = 1;\nstatic const float w[2] = {1, 2};\ncbuffer B : register(b1) {\n  float4 p : "
         "packoffset(c2.y);\n};\n",
         {"static float s = 1;", "static const float w[2] = {1, 2};", "float4 p : register(c2)"},
         {"cbuffer", "packoffset", "register(b1)"}},
        {"untyped samplers typed by their use",
         "sampler v : register(s2);\nsampler f;\nfloat4 g(float3 p) { return tex3D(v, p) + tex2D(f, p.xy); }\n",
         {"sampler3D v : register(s2);", "sampler2D f;"},
         {}},
        {"effect syntax blanked",
         "texture T < string n = \"a;b\"; >;\nsampler S = sampler_state { Texture = <T>; };\n"
         "float4 k < string UIName = \"k\"; > = 1;\ntechnique X { pass P { PixelShader = compile ps_3_0 f(true); } }\n",
         {"sampler2D S", "float4 k"},
         {"texture", "sampler_state", "technique", "UIName", "compile"}},
        {"pack pragmas become modifiers where they hold",
         "#pragma pack_matrix(row_major)\nfloat4x4 a;\nstruct S { float2x2 m; };\nfloat4x4 f(float4x4 p) { return p; "
         "}\n"
         "#pragma pack_matrix( column_major )\nfloat3x3 b;\n",
         {"row_major float4x4 a;", "struct S { row_major float2x2 m; };", "float4x4 f(float4x4 p)", "float3x3 b;"},
         {"pack_matrix", "row_major float3x3", "row_major float4x4 f"}},
        {"the Cg-style dialect",
         "struct I { float2 texture : TEXCOORD0; };\nfloat4 g(sampler2D sampler, I i) { return tex2D(sampler, "
         "i.texture); }\n"
         "uniform sampler2D d : TEXUNIT2;\nconst float h(float x) { return x; }\n",
         {"float2 textur_ : TEXCOORD0", "sampler2D sample_, I i", "tex2D(sample_, i.textur_)", "d : register(s2)",
          "      float h(float x)"},
         {"TEXUNIT", "const"}},
        {"state blocks without sampler_state",
         "sampler A : register(s1) { Filter = LINEAR; };\nsampler B\n{\n  Texture = <T>;\n};\n",
         {"sampler2D A : register(s1)", "sampler2D B"},
         {"Filter", "Texture"}},
        {"a loop variable read after its loop",
         "float f() {\n  float s = 0;\n  for (int i = 0; i < 3; i++) s += 1;\n  for (int i = 0; i < 2; i++) s += i;\n"
         "  return s + i;\n}\n",
         // The first loop's i is declared again by the second, whose is the one read after it.
         {"float f() { int i;", "for (int i = 0; i < 3;", "for (    i = 0; i < 2;"},
         {}},
        {"fixed is half",
         "fixed4 f(fixed a, fixed2x2 m) { fixed3 x = a; return x.xyzz; }\n",
         {"half4 f(half a, half2x2 m) { half3 x"},
         {"fixed"}},
        {"a fixed matrix packed as the pragma says, as a half one is",
         "#pragma pack_matrix(row_major)\nfixed3x3 f;\nstruct S { fixed2x2 g; };\n",
         {"row_major half3x3 f;", "struct S { row_major half2x2 g; };"},
         {"fixed"}},
        {"byte-order mark dropped",
         "\xEF\xBB\xBF"
         "float a;\n",
         {"float a;"},
         {"\xEF"}},
        {"functions, structs and comments untouched",
         "struct S { float4 c : COLOR0; };\n// float hidden;\nfloat4 f(float x) { float y = x; return y; }\n",
         {"struct S { float4 c : COLOR0; };", "// float hidden;", "float4 f(float x) { float y = x; return y; }"},
         {"register("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = prepass(c.source);
        for (const std::string& text : c.expected)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\nin\n" << out;
        for (const std::string& text : c.absent)
            EXPECT_EQ(out.find(text), std::string::npos) << text << "\nin\n" << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(c.source.begin(), c.source.end(), '\n'));
    }
}

// The pre-pass of one text in a child process, which is killed when it has
// not ended within the limit: a scan that runs on past the end of the text
// then fails its case at once instead of holding the whole test to its time
// limit.
struct ChildPrepass {
    bool ended = false;  // exited by itself within the limit
    std::string output;
};

ChildPrepass prepassInChild(const std::string& text, std::chrono::milliseconds limit) {
    ChildPrepass result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return result;
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string out = prepass(text);
        for (size_t written = 0; written < out.size();) {
            ssize_t n = write(pipeEnds[1], out.data() + written, out.size() - written);
            if (n <= 0) _exit(1);
            written += size_t(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool open = child > 0;
    while (open) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready = {pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) break;
        char buffer[4096];
        ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) result.output.append(buffer, size_t(n));
        open = n > 0 || (n < 0 && errno == EINTR);
    }
    close(pipeEnds[0]);
    if (child <= 0) return result;
    int status = 0;
    if (open) kill(child, SIGKILL);
    waitpid(child, &status, 0);
    result.ended = !open && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Each text stops inside a construct that the pre-pass scans to its end, with
// lines still to come inside it: the pre-pass must end, and keep every line.
TEST(D3DXPrepass, UnfinishedInputEndsWithoutHanging) {
    for (const char* text :
         {"float4 a <\nstring n = \"x\";\n", "sampler s = sampler_state {\nTexture = <t>;\n", "technique {\npass P {\n",
          "float f(\nfloat x,\n", "/* open\nfloat4 b;\n", "float4 c;\n\"open\n", "float a[\n2\n", "texture t <<<\n\n",
          "#define X \\\n1\n", "struct S {\nfloat4 c;\n", "typedef float4\n", "float4 k < string s = \"a\n"}) {
        SCOPED_TRACE(text);
        ChildPrepass run = prepassInChild(text, std::chrono::seconds(5));
        ASSERT_TRUE(run.ended) << "the pre-pass did not end within 5 s, or failed";
        const std::string source = text;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'),
                  std::count(source.begin(), source.end(), '\n'))
            << run.output;
    }
}

}  // namespace
