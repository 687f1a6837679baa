// What HLSL compilers refuse and glslang used to let through, or refused
// for another reason: each case an entry point, the message it must give at
// its line, and a near twin that must compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "d3dx_test_support.h"

namespace {

struct Refusal {
    const char* what;
    const char* body;            // of ps_main, which returns a float4; the fault on its last line
    const char* message;         // "" for a body that must compile
    const char* functions = "";  // one line, before ps_main
};

void expectRefusals(const std::initializer_list<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        std::string functions = *c.functions ? std::string(c.functions) + "\n" : "";
        scratch.write("main.fx", "float4 u;\n" + functions + "float4 ps_main() : COLOR {\n" + c.body + "\n}\n");
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        if (*c.message == '\0') {
            EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
            continue;
        }
        EXPECT_NE(compiled.hr, D3D_OK);
        std::string body = c.body;
        int line = (*c.functions ? 4 : 3) + int(std::count(body.begin(), body.end(), '\n'));
        std::string at = "main.fx(" + std::to_string(line) + ",";
        std::string first = firstLine(compiled.messages);
        EXPECT_EQ(first.rfind(at, 0), 0u) << compiled.messages;
        EXPECT_NE(first.find(c.message), std::string::npos) << compiled.messages;
    }
}

// Tests on Windows show that an initializer list must hold exactly the
// type's components, 24 for float4[2][3] (a trailing comma is allowed).
TEST(D3DXRefusals, InitializerListsHoldExactlyTheTypesComponents) {
    expectRefusals({
        {"23 values",
         "float4 c[2][3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}; return "
         "c[1][1];",
         "too few values"},
        {"25 values",
         "float4 c[2][3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, "
         "25}; return c[1][1];",
         "too many values"},
        {"24 values and a comma",
         "float4 c[2][3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,}; "
         "return c[1][1];",
         ""},
        {"an unsized array of 7 values", "float4 a[] = {10, 20, 30, 40, 50, 60, 70}; return a[0];",
         "does not fill a whole number of elements"},
        {"an unsized array of 9 values", "float4 a[] = {10, 20, 30, 40, 50, 60, 70, 80, 90}; return a[0];",
         "does not fill a whole number of elements"},
        {"an unsized array without values", "float4 x = 0;\n float4 a[]; return x;",
         "an array without a size needs an initializer that sizes it"},
        {"an unsized array member", "float4 x = 0;\n struct S { int n; float4 a[]; } s; return x;",
         "an array without a size needs an initializer that sizes it"},
        {"a typedef of an unsized array", "float4 x = 0;\n typedef float4 T[]; return x;",
         "an array without a size needs an initializer that sizes it"},
    });
}

// Tests on Windows show these casts refused: a matrix of more than one row
// and column gives or takes exactly its components, and no cast adds any.
TEST(D3DXRefusals, CastsThatWouldMakeUpOrDropAMatrixesComponents) {
    expectRefusals({
        {"a float2x2 to int[3]", "float2x2 m = {1, 2, 3, 4}; int a[3];\n a = (int[3])m; return 0;", "cannot convert"},
        {"float[5] to a float2x2", "float a[5] = {1, 2, 3, 4, 5}; float2x2 m;\n m = (float2x2)a; return 0;",
         "constructing non-array constituent from array argument"},
        {"a float2x2 to int[4]", "float2x2 m = {1, 2, 3, 4}; int a[4];\n a = (int[4])m; return a[3];", ""},
    });
}

TEST(D3DXRefusals, AWriteMaskNamesEachComponentOnce) {
    expectRefusals({
        {"xzzx", "float4 v = 0;\n v.xzzx = float4(1, 2, 3, 4); return v;", "the write mask names a component twice"},
        {"xx", "float4 v = 0;\n v.xx = 1; return v;", "the write mask names a component twice"},
        {"+= on yy", "float4 v = 0;\n v.yy += 1; return v;", "the write mask names a component twice"},
        {"wzyx", "float4 v = 0;\n v.wzyx = float4(1, 2, 3, 4); return v;", ""},
    });
}

TEST(D3DXRefusals, AnIntegerDividedByAConstantZero) {
    expectRefusals({
        {"/", "int a = int(u.x);\n return a / 0;", "integer division by zero"},
        {"%", "int a = int(u.x);\n return a % 0;", "integer division by zero"},
        {"/=", "int a = int(u.x);\n a /= 0; return a;", "integer division by zero"},
        {"of constants", "return\n 5 / 0;", "integer division by zero"},
        {"a zero component", "int2 a = int2(u.xy);\n return (a / int2(1, 0)).xyxy;", "integer division by zero"},
        {"a float by zero", "return u / 0;", ""},
        {"by a variable", "int a = int(u.x);\n return 5 / a;", ""},
    });
}

// The era's compiler refuses a write to a global constant, told as "error
// X3025: global variables are implicitly constant, enable compatibility
// mode to allow modification" (its output in public logs), unless the
// compile flag D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY allows it.
TEST(D3DXRefusals, AGlobalConstantIsWrittenOnlyInCompatibilityMode) {
    const char* message = "error X3025: global variables are implicitly constant, enable compatibility mode";
    const std::initializer_list<Refusal> writes = {
        {"an assignment", "u = 1; return u;", message},
        {"an assignment to a component", "float4 v = 1;\n v.x = u.y, u.x = 2; return v;", message},
        {"an increment", "u.w++; return u;", message},
        {"an out argument", "clear(u); return u;", message, "void clear(out float4 v) { v = 0; }"},
        {"an inout argument", "scale(u.xy); return u;", message, "void scale(inout float2 v) { v *= 2; }"},
    };
    expectRefusals(writes);
    for (const Refusal& write : writes) {
        SCOPED_TRACE(write.what);
        ScratchDirectory scratch;
        scratch.write("main.fx", std::string("float4 u;\n") + write.functions + "\nfloat4 ps_main() : COLOR {\n" +
                                     write.body + "\n}\n");
        Compiled compiled =
            compileFile("main.fx", "ps_main", "ps_3_0", kProgramFlags | D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY);
        EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
    }
    expectRefusals({
        {"a static global", "static float4 s = 1;\n s = u; return s;", ""},
        {"a static const for an out argument", "clear(k); return u;", "error X3025: l-value specifies const object",
         "static const float4 k = 1; void clear(out float4 v) { v = 0; }"},
    });
}

// Tests on Windows show a vector or a float1 refused beside a matrix in a
// component-wise intrinsic, and a matrix of one row or column refused by
// the intrinsics of vectors ("error X3013: 'clamp': no matching 3 parameter
// intrinsic function", as the era's compiler words it).
TEST(D3DXRefusals, IntrinsicsRefuseAVectorBesideAMatrix) {
    expectRefusals({
        {"clamp(float2x2, float2x2, float4)", "float2x2 a = 3.1, b = 1; float4 c = 2;\n return clamp(a, b, c)[0].xyxy;",
         "error X3013: 'clamp': no matching 3 parameter intrinsic function"},
        {"pow(float2x2, float4)", "float2x2 a = 1; float4 b = 2;\n return pow(a, b)[0].xyxy;",
         "error X3013: 'pow': no matching 2 parameter intrinsic function"},
        {"step(float2x2, float1)", "float2x2 a = 1; float1 b = 3;\n return step(a, b)[0].xyxy;",
         "error X3013: 'step': no matching 2 parameter intrinsic function"},
        {"ldexp(float2x2, float1)", "float2x2 a = 1; float1 b = 2;\n return ldexp(a, b)[0].xyxy;",
         "error X3013: 'ldexp': no matching 2 parameter intrinsic function"},
        {"smoothstep(float2x2, float4, float2x2)",
         "float2x2 a = 0, x = 0.5; float4 b = 1;\n return smoothstep(a, b, x)[0].xyxy;",
         "error X3013: 'smoothstep': no matching 3 parameter intrinsic function"},
        {"normalize(float1x3)", "float1x3 x = 1;\n return normalize(x).xyzz;",
         "error X3013: 'normalize': no matching 1 parameter intrinsic function"},
        {"normalize(float4x1)", "float4x1 x = 1;\n return normalize(x);",
         "error X3013: 'normalize': no matching 1 parameter intrinsic function"},
        {"refract(float4, float1x4, float)", "float1x4 n = 1;\n return refract(u, n, 0.5);",
         "error X3013: 'refract': no matching 3 parameter intrinsic function"},
        {"refract(float4, float4, float4x1)", "float4x1 i = 0.5;\n return refract(u, u, i);",
         "error X3013: 'refract': no matching 3 parameter intrinsic function"},
        {"clamp(float2x2, float2x2, float)", "float2x2 a = 3.1, b = 1;\n return clamp(a, b, 2)[0].xyxy;", ""},
        {"step(float2x2, float)", "float2x2 a = 1;\n return step(a, 3)[0].xyxy;", ""},
    });
}

// Tests on Windows show ?: refused where a condition of several components
// and the values differ in shape (a float4 and a float1x4 are of one shape,
// a float4 and a float4x1 are not), and compiled where the values are
// scalars that fill the condition's shape. Values of no common type have
// no selection either: they were accepted, and what they initialised was
// read unset.
TEST(D3DXRefusals, SelectionsOfShapesThatDifferAreRefused) {
    expectRefusals({
        {"a float3 condition for float4 values", "float3 c = u.xyz;\n return c ? u : u + 1;",
         "have neither the shape of the condition"},
        {"a float4 condition for float2x2 values", "float2x2 a = 1, b = 2;\n return float4(u ? a : b);",
         "have neither the shape of the condition"},
        {"a float2x2 condition for float4 values", "float2x2 c = 1;\n return float4(c ? u : u + 1);",
         "have neither the shape of the condition"},
        {"a float4 condition for float4x1 values", "float4x1 a = 1, b = 2;\n return (u ? a : b)[0];",
         "have neither the shape of the condition"},
        {"a struct and a float", "struct S { float x; } s = {1};\n float4 r = u.x ? s : u.x; return r;",
         "no operation ':' exists"},
        {"a float4 condition for float1x4 values", "float1x4 a = 1, b = 2;\n return (u ? a : b)[0];", ""},
        {"a float2x2 condition for float2x2 values", "float2x2 c = 1, a = 1, b = 2;\n return float4(c ? a : b);", ""},
        {"a float4 condition for scalar values", "return u ? 1 : 0;", ""},
    });
}

// ++ and -- need a variable; of a constant they are refused as an
// assignment to one is ("error X3025: l-value specifies const object"),
// where they stand.
TEST(D3DXRefusals, IncrementsOfValuesThatAreNoVariables) {
    expectRefusals({
        {"1--", "float x = 1;\n return 1--;", "error X3025: l-value specifies const object"},
        {"--1", "float x = 1;\n return --1 + x;", "error X3025: l-value specifies const object"},
        {"2++ in a constructor", "float x = 1;\n return float4(2++, x, x, x);",
         "error X3025: l-value specifies const object"},
        {"x--", "float x = 1;\n return x--;", ""},
    });
}

// The era's compiler words these refusals so in public logs ("error X3533:
// non-empty case statements must have break or return", "error X3537:
// Fall-throughs in switch statements are not allowed.", "error X3708:
// continue cannot be used in a switch"); the documentation of the switch
// instructions allows falling through only from a case without statements.
// Tests on Windows show each of these refused, and the twins compile.
TEST(D3DXRefusals, SwitchesTheErasCompilerRefused) {
    const char* X3533 = "error X3533: non-empty case statements must have break or return";
    expectRefusals({
        {"a case falling into the next",
         "int i = int(u.x); float4 c = 0; switch (i) {\n case 0: c = 1; case 1: c = 2; break; } return c;", X3533},
        {"a case ending in discard", "int i = int(u.x); switch (i) {\n case 0: discard; case 1: return 1; } return 0;",
         X3533},
        {"a last case without statements", "int i = int(u.x); switch (i) { case 0: return 3;\n case 2: } return 0;",
         X3533},
        {"a last default without statements", "int i = int(u.x); switch (i) { case 0: return 3;\n default: } return 0;",
         X3533},
        {"continue in a switch",
         "float4 c = 0; for (int j = 0; j < 3; j++) { switch (j) { case 0: c += 1;\n continue; default: break; } } "
         "return c;",
         "error X3708: continue cannot be used in a switch"},
        {"a switch without a case", "int i = int(u.x);\n switch (i) { } return 0;", "the switch has no case"},
        {"a case value twice",
         "int i = int(u.x); float4 c = 0; switch (i) { case 2: c = 1; break;\n case 1+1: c = 2; break; } return c;",
         "duplicated value"},
        {"a float selector", "float4 c = 0;\n switch (u.x) { case 0: c = 1; break; } return c;", "switch"},
        {"a case of a variable", "int i = int(u.x); int j = 2; switch (i) {\n case j: return 1; } return 0;",
         "case value must be a literal integer"},
        {"a case of a vector", "int i = int(u.x); switch (i) {\n case int2(1, 2): return 1; } return 0;",
         "case value must be a literal integer"},
        {"cases of a static const and of true",
         "int i = int(u.x); switch (i) { case two: return 1; case true: return 2; } return 0;", "",
         "static const int two = 2;"},
        {"cases sharing statements, a loop's continue",
         "float4 c = 0; for (int j = 0; j < 3; j++) { switch (j) { case 0: case 1: for (int k = 0; k < 2; k++) { if "
         "(k) "
         "continue; c += 1; } break; default: break; } } return c;",
         ""},
    });
    // Both messages of a fall-through, each where the era's compiler puts
    // it: the case that does not end, the statement it falls into.
    ScratchDirectory scratch;
    scratch.write("main.fx",
                  "int i;\nfloat4 ps_main() : COLOR {\n    float4 c = 0;\n    switch (i) {\n    case 0: c = 1;\n"
                  "    case 1: c = 2; break;\n    }\n    return c;\n}\n");
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_EQ(compiled.messages,
              "main.fx(5,5): " + std::string(X3533) +
                  "\nmain.fx(6,13): error X3537: Fall-throughs in switch statements are not allowed.\n");
}

// Tests on Windows show these declarations refused; each file's first
// message, exactly ("error X3003: redefinition of 'x'" is the era's
// compiler's code and words in public logs).
struct FirstMessage {
    const char* what;
    const char* source;  // main.fx, with ps_main
    const char* first;   // its first message
};

void expectFirstMessages(const std::initializer_list<FirstMessage>& cases) {
    for (const FirstMessage& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        scratch.write("main.fx", c.source);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_NE(compiled.hr, D3D_OK);
        EXPECT_EQ(firstLine(compiled.messages), c.first) << compiled.messages;
    }
}

// A register number of any size names a register that no file has, as
// c224 does, whether its digits or its bracket make it so (the fuzzer's
// register(c0[1e96]) turned a double past every int into one).
TEST(D3DXRefusals, RegisterNumbersPastEveryRegister) {
    const char* const kDoesNotFit = "main.fx(1,8): error X9000: 'a' does not fit the float constant registers (c0 to c223)";
    expectFirstMessages({
        {"c224", "float4 a : register(c224);\nfloat4 ps_main() : COLOR { return a; }\n", kDoesNotFit},
        {"twenty-four digits", "float4 a : register(c999999999999999999999999);\nfloat4 ps_main() : COLOR { return a; }\n",
         kDoesNotFit},
        {"a bracket of 1e96", "float4 a : register(c0[1e96]);\nfloat4 ps_main() : COLOR { return a; }\n", kDoesNotFit},
        {"digits and a bracket past an int together",
         "float4 a : register(c2147483647[2147483647]);\nfloat4 ps_main() : COLOR { return a; }\n", kDoesNotFit},
    });
}

TEST(D3DXRefusals, DeclarationsTheErasCompilerRefused) {
    expectFirstMessages({
        {"a global declared twice", "float4 Tint;\nfloat4 Tint;\nfloat4 ps_main() : COLOR { return Tint; }\n",
         "main.fx(2,8): error X3003: redefinition of 'Tint'"},
        {"a global declared again with another type",
         "bool Enabled;\nfloat Enabled;\nfloat4 ps_main() : COLOR { return Enabled; }\n",
         "main.fx(2,7): error X3003: redefinition of 'Enabled'"},
        {"an array of 65537", "float4 ps_main() : COLOR {\n    float a[65537];\n    return 0;\n}\n",
         "main.fx(2,13): error X3059: array dimension must be between 1 and 65536"},
        {"a function defined twice",
         "float f() { return 1; }\nfloat f() { return 2; }\nfloat4 ps_main() : COLOR { return f(); }\n",
         "main.fx(2,7): error X3003: redefinition of 'f'"},
        {"a function named as a global",
         "float g;\nfloat g() { return 1; }\nfloat4 ps_main() : COLOR { return g(); }\n",
         "main.fx(2,7): error X3003: redefinition of 'g'"},
        {"a struct defined twice",
         "struct S { float a; };\nstruct S { float b; };\nfloat4 ps_main() : COLOR { return 1; }\n",
         "main.fx(2,8): error X3003: redefinition of 'S'"},
        {"a typedef of a name given before",
         "typedef float T;\ntypedef float2 T;\nfloat4 ps_main() : COLOR { return 1; }\n",
         "main.fx(2,16): error X3003: redefinition of 'T'"},
        {"a uniform result", "uniform float4 ps_main() : COLOR {\n    return 0;\n}\n",
         "main.fx(1,16): error X9000: 'ps_main': a function's result cannot be uniform"},
        {"a struct without a name declaring nothing", "struct { float4 a; };\nfloat4 ps_main() : COLOR { return 0; }\n",
         "main.fx(1,1): error X9000: a struct without a name must declare something"},
        {"a uniform in global", "uniform in float4 f;\nfloat4 ps_main() : COLOR { return f; }\n",
         "main.fx(1,9): error X9000: 'in': a global cannot be in"},
        {"a static uniform", "static uniform float4 f;\nfloat4 ps_main() : COLOR { return f; }\n",
         "main.fx(1,8): error X9000: uniform cannot go with static, out or inout"},
        {"an in out uniform parameter",
         "void sub(in out uniform float4 o) { }\nfloat4 ps_main() : COLOR { float4 o = 0; sub(o); return o; }\n",
         "main.fx(1,17): error X9000: uniform cannot go with static, out or inout"},
        {"a uniform local", "float4 ps_main() : COLOR {\n    uniform float f;\n    return f;\n}\n",
         "main.fx(2,5): error X9000: 'uniform': a local variable cannot be uniform"},
        {"a static struct holding a sampler",
         "struct Pair { sampler s; float4 a; };\nstatic Pair p;\nfloat4 ps_main() : COLOR { return 1; }\n",
         "main.fx(2,13): error X9000: 'p': a static struct cannot hold a sampler"},
        {"a modifier named twice", "float4 ps_main() : COLOR {\n    static static float k = 1;\n    return k;\n}\n",
         "main.fx(2,12): error X9000: a modifier is named twice"},
        {"const named twice on a constant without a value",
         "const const float4 c;\nfloat4 ps_main() : COLOR { return c; }\n",
         "main.fx(1,7): error X9000: a modifier is named twice"},
        {"a local const without a value", "float4 ps_main() : COLOR {\n    const float4 c;\n    return c;\n}\n",
         "main.fx(2,18): error X3012: 'c': missing initial value"},
        {"a struct member named twice", "struct S { float a; float a; };\nfloat4 ps_main() : COLOR { return 1; }\n",
         "main.fx(1,27): error X3003: redefinition of 'a'"},
        // X3011 in the era's compiler's words, as public logs show them.
        {"a constant's initial value read from another constant",
         "float a = 7;\nfloat4 b = a;\nfloat4 ps_main() : COLOR { return b; }\n",
         "main.fx(2,8): error X3011: 'b': initial value must be a literal expression"},
        {"one in an initializer list",
         "float a = 7;\nfloat4 b = {1, 2, a, 4};\nfloat4 ps_main() : COLOR { return b; }\n",
         "main.fx(2,8): error X3011: 'b': initial value must be a literal expression"},
        {"a call of an intrinsic", "float r3 = sqrt(3);\nfloat4 ps_main() : COLOR { return r3; }\n",
         "main.fx(1,7): error X3011: 'r3': initial value must be a literal expression"},
        {"a member of a cbuffer",
         "cbuffer buff {\n    float a = 7;\n    float4 b = a;\n}\nfloat4 ps_main() : COLOR { return b; }\n",
         "main.fx(3,12): error X3011: 'b': initial value must be a literal expression"},
    });
    // Their twins compile: uniform and in on a function's parameters, a
    // typedef that repeats a modifier, a struct with a name.
    expectRefusals({
        {"uniform in parameters", "return twice(u.x, u.y);", "",
         "float twice(uniform float a, uniform in float b) { return 2 * a * b; }"},
        {"a modifier again through a typedef", "const mat_t m = float2x2(1, 2, 3, 4); return m[0].xyxy;", "",
         "typedef const row_major float2x2 mat_t;"},
        {"a struct with a name declaring nothing", "Pair p = {u, 1}; return p.a;", "",
         "struct Pair { float4 a; float b; };"},
        {"initial values of literals, static consts and their constructors and swizzles",
         "return b + c[1].x + d.y + e;", "",
         "static const float a = 7; static const float3x2 m = {10, 20, 30, 40, 50, 60};"
         "float4 b = {1, 2, a, 4}; int4 c[2] = {10, 20, float3x2(1, 2, 3, 4, 5, 6)};"
         "static const float4 n[2] = {1, 2, 3, 4, 5, 6, 7, 8}; float3 d = {n[1].xw, m._m21_m01.x}; float e = -(1 + 2) "
         "* 3;"},
    });
}

// Shader models 2 and 3 have no bit operations; public notes of FXC's
// output for ps_3_0 record "error X3535: Bitwise operations not supported
// on legacy targets." for & on ints.
TEST(D3DXRefusals, BitOperatorsOfShaderModelsTwoAndThree) {
    const char* message = "error X3535: Bitwise operations not supported on legacy targets.";
    expectRefusals({
        {"&", "int i = int(u.x);\n return i & 1;", message},
        {"|", "int i = int(u.x);\n return i | 1;", message},
        {"^", "int i = int(u.x);\n return i ^ 1;", message},
        {"~", "int i = int(u.x);\n return ~i;", message},
        {"<<", "uint i = uint(u.x);\n return i << 2;", message},
        {">>", "int i = int(u.x);\n return i >> 2;", message},
        {"&=", "int i = int(u.x);\n i &= 6; return i;", message},
        {">>=", "int i = int(u.x);\n i >>= 1; return i;", message},
        {"&& and ||", "bool a = u.x > 0, b = u.y > 0; return a && b || !a;", ""},
        {"in a function nothing calls", "return u;", "", "int f(int i) { return i & 1; }"},
    });
    expectFirstMessages({
        {"in a function the entry calls",
         "float4 u;\nint f(int i) { return i & 1; }\nfloat4 ps_main() : COLOR { return f(int(u.x)); }\n",
         "main.fx(2,25): error X3535: Bitwise operations not supported on legacy targets."},
    });
}

// A value made for a struct without members crashed the compiler; tests on
// Windows show struct {} x = {}; refused. A variable of such a struct, which
// holds nothing, compiles.
TEST(D3DXRefusals, ValuesOfAStructWithoutMembers) {
    const char* message = "a struct without members holds no values";
    expectRefusals({
        {"an initializer list of one value", "float4 x = 0;\n E e = {1}; return x;", message, "struct E {};"},
        {"a cast", "float4 x = 0;\n E e = (E)0; return x;", message, "struct E {};"},
        {"a member of such a struct", "float x = 0;\n S s = {1}; return s.a + x;", message,
         "struct E {}; struct S { E e; float a; };"},
        {"a variable of such a struct", "E e; return 1;", "", "struct E {};"},
    });
}

// Public tests record the era's compiler's codes and words for these:
// "X3059: array dimension must be between 1 and 65536", "X3058: array
// dimensions must be literal scalar expressions", "X3121: array, matrix,
// vector, or indexable object type expected in index expression", "X3018:
// invalid subscript '_m00_11'".
TEST(D3DXRefusals, ArraySizesAndSubscriptsTheErasCompilerRefused) {
    expectRefusals({
        {"an array of none", "float4 x = 0;\n float a[0]; return x;",
         "error X3059: array dimension must be between 1 and 65536"},
        {"an array of -1", "float4 x = 0;\n float a[-1]; return x;",
         "error X3059: array dimension must be between 1 and 65536"},
        {"an array of 65536", "float4 x = 0;\n float a[65536]; return x;", ""},
        {"an array sized by a constant the program sets", "float4 x = 0;\n float a[n]; return x;",
         "error X3058: array dimensions must be literal scalar expressions", "int n;"},
        {"a float indexed", "float f = u.x;\n return f[0];",
         "error X3121: array, matrix, vector, or indexable object type expected in index expression"},
        {"a struct indexed", "S s = {u.x};\n return s[0];",
         "error X3121: array, matrix, vector, or indexable object type expected in index expression",
         "struct S { float a; };"},
        {"_44 of a float3x3", "float3x3 m = 0;\n return m._44;", "error X3018: invalid subscript '_44'"},
        {"_m33 of a float3x3", "float3x3 m = 0;\n return m._m33;", "error X3018: invalid subscript '_m33'"},
        {"_33 of a float3x3", "float3x3 m = 0;\n return m._33;", ""},
    });
}

// HLSL's component letters are xyzw and rgba, one set per swizzle; a
// matrix takes _11 or _m00 subscripts, one form per swizzle. Public test
// annotations record the era's compiler's "X3018: invalid subscript
// 'xgba'" and "'_m00_11'". A constructor's arguments hold exactly its
// type's components: recorded output of the era's compiler refuses
// float4(float4, 0, 0, 0) with "X3014: incorrect number of arguments to
// numeric-type constructor".
TEST(D3DXRefusals, SubscriptsAndConstructorsTheErasCompilerRefused) {
    const char* constructor = "error X3014: incorrect number of arguments to numeric-type constructor";
    expectRefusals({
        {"a write through .q", "float4 r = u;\n r.q = 3; return r;", "error X3018: invalid subscript 'q'"},
        {".s of a vector", "return u.s;", "error X3018: invalid subscript 's'"},
        {".stpq of a vector", "return u.stpq;", "error X3018: invalid subscript 'stpq'"},
        {".t of a float", "float f = u.x;\n return f.t;", "error X3018: invalid subscript 't'"},
        {"xyzw and rgba mixed", "return u.xg;", "error X3018: invalid subscript 'xg'"},
        {"rgba and xyzw mixed", "return u.rgbx;", "error X3018: invalid subscript 'rgbx'"},
        {"xyzw and rgba apart", "return u.wzyx + u.abgr + u.x.rrrr;", ""},
        {"a matrix swizzled by vector letters", "float2x2 m = float2x2(u);\n return m.yxwz;",
         "error X3018: invalid subscript 'yxwz'"},
        {"a matrix swizzled by one letter", "float2x2 m = float2x2(u);\n return m.x;",
         "error X3018: invalid subscript 'x'"},
        {"_m00 and _11 mixed", "float2x2 m = float2x2(u);\n return m._m00_11.xyxy;",
         "error X3018: invalid subscript '_m00_11'"},
        {"a letter in a matrix subscript", "float2x2 m = float2x2(u);\n return m._1x.x;",
         "error X3018: invalid subscript '_1x'"},
        {"_11 and _m00 forms apart", "float2x2 m = float2x2(u);\n return float4(m._11_22, m._M01_m10);", ""},
        {"six components for a float4", "return float4(u.x, u.y, float4(1, 2, 3, 4));", constructor},
        {"five, a matrix last", "return float4(u.x, float2x2(u));", constructor},
        {"three for a float2", "return float2(u.xy, u.z).xyxy;", constructor},
        {"four of a vector and a scalar", "return float4(u.x, u.yzw);", ""},
    });
}

// Tests on Windows show an [unroll] loop of 1024 iterations refused, in the
// era's compiler's words ("error X3511: unable to unroll loop, ...", its
// output in public logs), and [unroll(n)] of a count past it compile; the
// limit is the 1024 that message names, so 1023 compiles.
TEST(D3DXRefusals, AnUnrolledLoopOfTooManyIterations) {
    expectRefusals({
        {"1024 iterations", "int i;\n [unroll] for (i = 0; i < 1024; ++i); return i;",
         "error X3511: unable to unroll loop, loop does not appear to terminate in a timely manner (1024 iterations)"},
        {"1024 iterations counted down", "float f = 0;\n [unroll] for (int i = 2048; i > 0; i -= 2) f += 1; return f;",
         "error X3511: unable to unroll loop"},
        {"1023 iterations", "int i;\n [unroll] for (i = 0; i < 1023; ++i); return i;", ""},
        {"[unroll(2000)] of 1024", "int i;\n [unroll(2000)] for (i = 0; i < 1024; ++i); return i;", ""},
        // Public tests record the era's compiler's words for [loop][unroll].
        {"[loop] and [unroll]", "float4 a = 0;\n [loop] [unroll] for (int i = 0; i < 4; i++) a += 1; return a;",
         "error X3524: can't use loop and unroll attributes together"},
        {"[unroll] and [loop]", "float4 a = 0;\n [unroll][loop] for (int i = 0; i < 4; i++) a += 1; return a;",
         "error X3524: can't use loop and unroll attributes together"},
    });
}

// Tests on Windows show these functions refused; the codes and words are
// the era's compiler's, as its output in public logs shows them ("error
// X3079: 'f': void functions cannot return a value", "error X3507: 'main':
// Not all control paths return a value", "error X3067: 'f': ambiguous
// function call").
TEST(D3DXRefusals, FunctionsTheErasCompilerRefused) {
    expectFirstMessages({
        {"a void function returning a void call",
         "void foo() { }\nvoid bar() { return foo(); }\nfloat4 ps_main() : COLOR { bar(); return 0; }\n",
         "main.fx(2,14): error X3079: void functions cannot return a value"},
        {"a path without a return",
         "float u;\nfloat f() { if (u > 0) return 1; }\nfloat4 ps_main() : COLOR { return f(); }\n",
         "main.fx(2,7): error X3507: 'f': Not all control paths return a value"},
        {"a default value of an out parameter",
         "float f(float a, out float b = 1.0) { b = a; return b; }\nfloat4 ps_main() : COLOR { return 0; }\n",
         "main.fx(1,28): error X9000: 'b': an out or inout parameter cannot have a default value"},
        {"a call that overloads of a float and a float1 both take",
         "void f(float a) { }\nvoid f(float1 a) { }\nfloat4 ps_main() : COLOR { float x = 1; f(x); return x; }\n",
         "main.fx(3,41): error X3067: 'f': ambiguous function call"},
        {"a call that overloads of a float4 and a float2x2 both take",
         "float4 f(float2x2 m) { return 2; }\nfloat4 f(float4 v) { return 1; }\n"
         "float4 ps_main() : COLOR { return f(float4(0, 0, 0, 0)); }\n",
         "main.fx(3,35): error X3067: 'f': ambiguous function call"},
        {"a call of an integer literal that overloads of an int and a uint both take",
         "float f(int a) { return 1; }\nfloat f(uint a) { return 2; }\nfloat4 ps_main() : COLOR { return f(3); }\n",
         "main.fx(3,35): error X3067: 'f': ambiguous function call"},
        {"a default value of an inout parameter",
         "float f(float a, inout float b = 1.0) { b += a; return b; }\nfloat4 ps_main() : COLOR { return 0; }\n",
         "main.fx(1,30): error X9000: 'b': an out or inout parameter cannot have a default value"},
    });
    expectRefusals({
        {"default values of in parameters", "return f(u.x);", "",
         "float f(float a, float b = 2.0, in float c = 3.0) { return a + b + c; }"},
    });
}

}  // namespace

// Shader model 3 has 224 float constant registers, and an array read at an
// index computed at run time stands in them whole, an element a register
// (a static array's values too, put there by def instructions). Arrays that
// fit one by one may not fit together: the array that runs past c223 is
// refused, in the words of the era's compiler's refusal ("maximum ps_3_0
// constant register index (224) exceeded - Try reducing number of constants
// referenced", its output in public logs).
TEST(D3DXRefusals, ArraysIndexedAtRunTimeThatTogetherPassTheConstantRegisters) {
    auto values = [](int count, int seed) {
        std::string list;
        for (int i = 0; i < count; ++i) list += (i ? ", " : "") + std::to_string(i * 3 + seed);
        return list;
    };
    auto staticArray = [&](const char* name, int count, int seed) {
        return "static const float " + std::string(name) + "[" + std::to_string(count) + "] = {" + values(count, seed) +
               "};\n";
    };
    const std::string body =
        "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
        "    int i = int(uv.x * 100);\n"
        "    return A[i] + B[i];\n"
        "}\n";
    const std::string exceeded =
        "error X9000: 'B': maximum ps_3_0 constant register index (224) exceeded - Try reducing number of constants "
        "referenced\n";
    const struct {
        const char* name;
        std::string declarations;  // of A and B, a line each
        std::string messages;      // "" for a file that compiles
    } cases[] = {
        {"two static arrays of 120", staticArray("A", 120, 1) + staticArray("B", 120, 2), "main.fx(2,20): " + exceeded},
        {"two static arrays of 112", staticArray("A", 112, 1) + staticArray("B", 112, 2), ""},
        {"two global arrays of 120", "float A[120];\nfloat B[120];\n", "main.fx(2,7): " + exceeded},
        {"two global arrays of 112", "float A[112];\nfloat B[112];\n", ""},
        {"a global array of 120 and a static one of 120", "float A[120];\n" + staticArray("B", 120, 2),
         "main.fx(2,20): " + exceeded},
        {"a global array of 112 and a static one of 113", "float A[112];\n" + staticArray("B", 113, 2),
         "main.fx(2,20): " + exceeded},
        {"one global array of 225", "float A[2];\nfloat B[225];\n", "main.fx(2,7): " + exceeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        scratch.write("main.fx", c.declarations + body);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_EQ(compiled.hr == D3D_OK, c.messages.empty()) << compiled.messages;
        EXPECT_EQ(compiled.messages, c.messages);
    }
}
