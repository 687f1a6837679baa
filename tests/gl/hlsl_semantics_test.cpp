// What compiled HLSL computes, drawn by the real device into a float target
// and read back: each case is a shader, the float constants it reads and the
// value that Direct3D 9's documentation, or tests on Windows, give for it.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "tests/gl/device_test_support.h"

namespace {

struct Float4 {
    float x, y, z, w;
};

struct Case {
    const char* what;
    // Globals, then the body of main, which returns a float4; c[0] to c[7]
    // are the constant registers c0 to c7.
    const char* globals;
    const char* body;
    std::vector<Float4> constants;
    Float4 expected;
    float tolerance = 0;  // per component, absolute; 0: exactly
    DWORD flags = 0;      // of the compile
    const char* profile = "ps_3_0";
};

constexpr float kPi = 3.14159265f;

class HlslSemanticsTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        makeTarget(2, 2, D3DFMT_A32B32G32R32F, &texture_, &surface_);
    }

    // The value the first pixel of a full-target pass gets.
    bool draw(const Case& c, Float4* out) {
        std::string hlsl =
            std::string(c.globals) + "\nfloat4 main(float2 uv : TEXCOORD0) : COLOR {\n" + c.body + "\n}\n";
        IDirect3DPixelShader9* shader = pixelShader(hlsl, c.profile, c.flags);
        if (!shader) return false;
        std::vector<Float4> registers(std::max<size_t>(8, c.constants.size()), Float4{0, 0, 0, 0});
        for (size_t i = 0; i < c.constants.size() && i < registers.size(); ++i) registers[i] = c.constants[i];
        EXPECT_EQ(D3D_OK, device_->SetPixelShaderConstantF(0, &registers[0].x, UINT(registers.size())));
        EXPECT_EQ(D3D_OK, device_->BeginScene());
        pass(surface_, shader, 2, 2);
        EXPECT_EQ(D3D_OK, device_->EndScene());
        std::vector<float> rgba = pixelsOf(surface_);
        if (rgba.size() < 4) return false;
        *out = Float4{rgba[0], rgba[1], rgba[2], rgba[3]};
        return true;
    }

    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Float4 got{};
            if (!draw(c, &got)) continue;
            const float* g = &got.x;
            const float* e = &c.expected.x;
            for (int i = 0; i < 4; ++i) {
                bool same = std::isnan(e[i]) ? std::isnan(g[i]) : std::fabs(g[i] - e[i]) <= c.tolerance;
                EXPECT_TRUE(same) << "component " << i << " is " << g[i] << ", not " << e[i] << "\n"
                                  << c.globals << "\n"
                                  << c.body;
            }
        }
    }

    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DSurface9* surface_ = nullptr;
};

const char* kRegisters = "float4 c[8] : register(c0);";

// The documentation of fmod: x = i * y + f, with i an integer and f of the
// sign of x; % on floats is the same remainder. Tests on Windows show
// fmod(-0.5, 6.5) = -0.5 and fmod(1.1, 0.3) = 0.2.
TEST_F(HlslSemanticsTest, RemaindersTakeTheSignOfTheDividend) {
    check({
        {"fmod of constants",
         "",
         "return float4(fmod(-0.5, 6.5), fmod(7, -3), fmod(-5, 3), -42.0 % 5.0);",
         {},
         {-0.5f, 1, -2, -2}},
        {"fmod of registers",
         kRegisters,
         "return float4(fmod(c[0].x, c[0].y), fmod(c[1].x, c[1].y), 0, 0);",
         {{-0.5f, 6.5f, 0, 0}, {1.1f, 0.3f, 0, 0}},
         {-0.5f, 0.2f, 0, 0},
         4e-7f},
        {"fmod of a vector by a scalar",
         kRegisters,
         "return float4(fmod(c[0].xy, c[0].z), 0, 0);",
         {{-0.5f, 6.5f, 2, 0}},
         {-0.5f, 0.5f, 0, 0}},
        {"% on registers, either sign",
         kRegisters,
         "return c[0] % c[1];",
         {{-42, 42, -7, 7.5f}, {5, -5, -3, 2}},
         {-2, 2, -1, 1.5f}},
        {"%= on a float",
         kRegisters,
         "float w = c[0].x; w %= c[0].y; return w;",
         {{-5.5f, 2, 0, 0}},
         {-1.5f, -1.5f, -1.5f, -1.5f}},
        {"fmod of a matrix",
         kRegisters,
         "float2x2 m = float2x2(c[0].xy, c[0].zw); float2x2 r = fmod(m, 3); return float4(r[0], r[1]);",
         {{-4, 5, -7.5f, 8}},
         {-1, 2, -1.5f, 2}},
    });
}

// The documentation of lit: ambient 1, diffuse max(n.l, 0), specular
// (n.h)^m unless n.l or n.h is negative, w 1. Tests on Windows show
// lit(1.2, 2, 3) = (1, 1.2, 8, 1).
TEST_F(HlslSemanticsTest, LitRaisesTheSpecularTermToThePower) {
    check({
        {"lit(1.2, 2, 3)",
         kRegisters,
         "return lit(c[0].x, c[0].y, c[0].z);",
         {{1.2f, 2, 3, 0}},
         {1, 1.2f, 8, 1},
         2e-6f},
        {"lit(0.5, 0.5, 2)",
         kRegisters,
         "return lit(c[0].x, c[0].y, c[0].z);",
         {{0.5f, 0.5f, 2, 0}},
         {1, 0.5f, 0.25f, 1},
         1e-6f},
        {"a negative n.l", kRegisters, "return lit(c[0].x, c[0].y, c[0].z);", {{-0.1f, 10, 0, 0}}, {1, 0, 0, 1}},
        {"a negative n.h", kRegisters, "return lit(c[0].x, c[0].y, c[0].z);", {{1.2f, -0.1f, 0, 0}}, {1, 1.2f, 0, 1}},
        {"lit of constants", "", "return lit(1.2, 2, 3) + lit(1.2, 2, 3);", {}, {2, 2.4f, 16, 2}, 4e-6f},
    });
}

// atan2(y, x) is the angle of (x, y) in [-pi, pi]. Tests on Windows show
// that a zero of either sign is taken as +0: atan2(-0, -1) is pi, not -pi.
TEST_F(HlslSemanticsTest, Atan2TakesZeroOfEitherSignAsPositive) {
    check({
        {"the four quadrants",
         kRegisters,
         "return atan2(c[0], c[1]);",
         {{1, 5, -3, -1}, {1, -5, -3, 0}},
         {kPi / 4, 3 * kPi / 4, -3 * kPi / 4, -kPi / 2},
         2e-5f},
        {"signed zeros",
         kRegisters,
         "return atan2(c[0], c[1]);",
         {{0, -0.0f, 1e9f, 1e9f}, {-1, -1, 0, -0.0f}},
         {kPi, kPi, kPi / 2, kPi / 2},
         2e-5f},
        {"signed zeros of constants",
         "",
         "return float4(atan2(-0.0, -1.0), atan2(0.0, -1.0), atan2(1, -0.0), 0);",
         {},
         {kPi, kPi, kPi / 2, 0},
         2e-5f},
    });
}

// The component-wise intrinsics take matrices as they take vectors (the
// documentation lists scalar, vector and matrix for each): the matrix here
// holds the rows (-2, 0.25, 0.5, 3) and (1, -0.75, 0, 2).
TEST_F(HlslSemanticsTest, ComponentWiseIntrinsicsTakeMatrices) {
    const std::vector<Float4> rows = {{-2, 0.25f, 0.5f, 3}, {1, -0.75f, 0, 2}};
    const char* matrix = "float2x4 m = float2x4(c[0], c[1]);";
    auto body = [&](const char* expression) {
        return std::string(matrix) + " float2x4 r = " + expression + "; return r[0] + 10 * r[1];";
    };
    // r[0] + 10 * r[1], so that both rows show in one float4.
    const std::string clampBody = body("clamp(m, 0, 1)"), stepBody = body("step(m, 0.5)"), absBody = body("abs(m)"),
                      signBody = body("sign(m)"), saturateBody = body("saturate(m)"), maxBody = body("max(m, 0.25)"),
                      lerpBody = body("lerp(m, 1, 0.5)"), floorBody = body("floor(m)");
    check({
        {"clamp", kRegisters, clampBody.c_str(), rows, {10, 0.25f, 0.5f, 11}},
        {"step", kRegisters, stepBody.c_str(), rows, {1, 11, 11, 0}},
        {"abs", kRegisters, absBody.c_str(), rows, {12, 7.75f, 0.5f, 23}},
        {"sign", kRegisters, signBody.c_str(), rows, {9, -9, 1, 11}},
        {"saturate", kRegisters, saturateBody.c_str(), rows, {10, 0.25f, 0.5f, 11}},
        {"max", kRegisters, maxBody.c_str(), rows, {10.25f, 2.75f, 3, 23}},
        {"lerp", kRegisters, lerpBody.c_str(), rows, {9.5f, 1.875f, 5.75f, 17}},
        {"floor", kRegisters, floorBody.c_str(), rows, {8, -10, 0, 23}},
    });
}

// any and all of a scalar, a vector, a matrix, of floats, ints and bools;
// -1 counts as true. Tests on Windows show any(0, 0, 0, 0) = 0 and
// any(-1, -1, -1, -1) = 1.
TEST_F(HlslSemanticsTest, AnyAndAllTakeEveryShape) {
    const std::vector<Float4> values = {{0, -1, 0, 0}, {1, 1, -1, 0.5f}};
    check({
        {"scalars",
         kRegisters,
         "return float4(any(c[0].x), any(c[0].y), all(c[0].x), all(c[1].w));",
         values,
         {0, 1, 0, 1}},
        {"vectors", kRegisters, "return float4(any(c[0]), any(c[0].xzw), all(c[1]), all(c[0]));", values, {1, 0, 1, 0}},
        {"matrices",
         kRegisters,
         "float2x4 m = float2x4(c[0], c[1]); float2x4 z = float2x4(c[0].xxxx, c[0].zzzz);"
         "float2x2 ones = float2x2(c[1].xy, c[1].zw);"
         "return float4(any(m), any(z), all(m), all(ones));",
         values,
         {1, 0, 0, 1}},
        {"ints and bools",
         kRegisters,
         "int2 i = int2(c[0].xy); bool3 b = bool3(c[1].xy, c[0].x);"
         "return float4(any(i), all(i), any(b), all(b.xy));",
         values,
         {1, 0, 1, 1}},
    });
}

// transpose and determinant of a matrix, and of a scalar, which is its own.
// Tests on Windows show determinant(9) = 9 and these determinants of the
// matrices read from registers.
TEST_F(HlslSemanticsTest, TransposeAndDeterminantTakeScalarsAndMatrices) {
    check({
        {"transpose of a 2x3",
         kRegisters,
         "float2x3 m = float2x3(c[0].xyz, c[1].xyz); float3x2 t = transpose(m); return float4(t[0], t[2]);",
         {{1, 2, 3, 0}, {4, 5, 6, 0}},
         {1, 4, 3, 6}},
        // Column-major, the default, holds a column in each register.
        {"transpose of a column_major 2x3 constant",
         "float2x3 m : register(c0);",
         "float3x2 t = transpose(m); return float4(t[0], t[2]);",
         {{1, 4, 0, 0}, {2, 5, 0, 0}, {3, 6, 0, 0}},
         {1, 4, 3, 6}},
        {"transpose of a row_major 2x3 constant",
         "row_major float2x3 m : register(c0);",
         "float3x2 t = transpose(m); return float4(t[0], t[2]);",
         {{1, 2, 3, 0}, {4, 5, 6, 0}},
         {1, 4, 3, 6}},
        {"transpose and determinant of scalars",
         kRegisters,
         "return float4(transpose(c[0].x), determinant(c[0].y), determinant((int)c[0].z), 0);",
         {{9, 2, -3, 0}},
         {9, 2, -3, 0}},
        {"determinant of a 2x2",
         "float2x2 m : register(c0);",
         "return determinant(m);",
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         {-4, -4, -4, -4}},
        {"determinant of a row_major 2x2",
         "row_major float2x2 m : register(c0);",
         "return determinant(m);",
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         {-4, -4, -4, -4}},
        {"determinant of a 3x3",
         "float3x3 m : register(c0);",
         "return determinant(m);",
         {{1, 2, 3, 4}, {5, -6, 7, 8}, {9, 10, 11, 12}},
         {192, 192, 192, 192}},
        {"determinant of a 4x4",
         "float4x4 m : register(c0);",
         "return determinant(m);",
         {{1, -2, 3, 4}, {5, 6, -7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}},
         {-672, -672, -672, -672}},
        {"determinant of a float1x1",
         "float1x1 m : register(c0);",
         "return determinant(m);",
         {{1, 2, 3, 4}},
         {1, 1, 1, 1}},
        {"determinant of a float2x1",
         "float2x1 m : register(c0);",
         "return determinant(m);",
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         {1, 1, 1, 1}},
        {"determinant of a 3x4",
         "float3x4 m : register(c0);",
         "return determinant(m);",
         {{1, 2, 3, 0}, {5, -6, 7, 0}, {9, 10, 11, 0}, {0, 0, 0, 0}},
         {192, 192, 192, 192}},
    });
}

// The values of the matrices below: row r, column c.
constexpr float kMatrix[4][4] = {{2, 1, 0, 3}, {1, 3, 1, 0}, {0, 1, 4, 1}, {2, 0, 1, 5}};

// The determinant of the upper left n x n of kMatrix, by cofactors.
float upperLeftDeterminant(int n, const std::vector<int>& columns = {0, 1, 2, 3}) {
    if (n == 1) return kMatrix[0][columns[0]];
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        std::vector<int> rest;
        for (int j = 0; j < n; ++j)
            if (j != i) rest.push_back(columns[j]);
        // Row n - 1 expanded: its minors are the upper left rows.
        float sign = (i + n - 1) % 2 ? -1.0f : 1.0f;
        sum += sign * kMatrix[n - 1][columns[i]] * upperLeftDeterminant(n - 1, rest);
    }
    return sum;
}

// kMatrix's upper left rows x columns in registers: a column in each when
// column_major (the default), a row in each when row_major.
std::vector<Float4> matrixRegisters(int rows, int columns, bool rowMajor) {
    std::vector<Float4> registers;
    for (int outer = 0; outer < (rowMajor ? rows : columns); ++outer) {
        float v[4] = {0, 0, 0, 0};
        for (int inner = 0; inner < (rowMajor ? columns : rows); ++inner)
            v[inner] = rowMajor ? kMatrix[outer][inner] : kMatrix[inner][outer];
        registers.push_back({v[0], v[1], v[2], v[3]});
    }
    return registers;
}

std::string matrixType(int rows, int columns) { return "float" + std::to_string(rows) + "x" + std::to_string(columns); }

// Tests on Windows show determinant() of a matrix that is not square as
// that of its upper left square (a float3x4, a float2x1 above): every shape
// from 1x1 to 4x4, as a constant of either packing, a local and a parameter.
TEST_F(HlslSemanticsTest, DeterminantOfEveryShapeIsThatOfItsUpperLeftSquare) {
    std::deque<std::string> texts;
    std::vector<Case> cases;
    for (int rows = 1; rows <= 4; ++rows) {
        for (int columns = 1; columns <= 4; ++columns) {
            const std::string type = matrixType(rows, columns);
            float d = upperLeftDeterminant(std::min(rows, columns));
            const std::string forms[][2] = {
                {type + " m : register(c0);", "return determinant(m);"},
                {"row_major " + type + " m : register(c0);", "return determinant(m);"},
                {type + " m : register(c0);", type + " l = m; l += 0; return determinant(l);"},
                {type + " m : register(c0); float f(" + type + " p) { return determinant(p); }", "return f(m);"},
            };
            for (int form = 0; form < 4; ++form) {
                texts.push_back(type + " form " + std::to_string(form));
                const char* what = texts.back().c_str();
                texts.push_back(forms[form][0]);
                const char* globals = texts.back().c_str();
                texts.push_back(forms[form][1]);
                cases.push_back(
                    {what, globals, texts.back().c_str(), matrixRegisters(rows, columns, form == 1), {d, d, d, d}});
            }
        }
    }
    check(cases);
}

// mul() truncates the longer inner dimension. Tests on Windows show row 1 of
// mul(float3x3(1..9), float4x4(1..16)) is (83, 98, 113, 128), and a float1
// takes the first row or column.
TEST_F(HlslSemanticsTest, MulTruncatesTheLongerInnerDimension) {
    check({
        {"3x3 by 4x4",
         "",
         "float3x3 x = float3x3(1, 2, 3, 4, 5, 6, 7, 8, 9);"
         "float4x4 y = float4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);"
         "return mul(x, y)[1];",
         {},
         {83, 98, 113, 128}},
        {"float1 by 4x4",
         kRegisters,
         "float4x4 y = float4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);"
         "float1 x = c[0].x; return mul(x, y);",
         {{10, 0, 0, 0}},
         {10, 20, 30, 40}},
        {"4x4 by float1",
         kRegisters,
         "float4x4 x = float4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);"
         "float1 y = c[0].x; return mul(x, y);",
         {{10, 0, 0, 0}},
         {10, 50, 90, 130}},
    });
}

// An initializer list fills its type component by component, whatever its
// braces, converting each value (int literals fill floats); an unsized array
// takes as many elements as the list fills. The values are those tests on
// Windows show.
TEST_F(HlslSemanticsTest, InitializerListsFillTheTypeComponentByComponent) {
    check({
        {"an unsized array",
         "",
         "float4 arr[] = {10, 20, 30, 40, 50, 60, 70, 80}; return arr[1];",
         {},
         {50, 60, 70, 80}},
        {"brace elision with int literals",
         "",
         "float4 a[3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; return a[2];",
         {},
         {9, 10, 11, 12}},
        {"an array of arrays",
         "",
         "float2 arr[][3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; return float4(arr[1][0], arr[1][1]);",
         {},
         {7, 8, 9, 10}},
        {"nested braces",
         "",
         "float4 aaa[3] = {11, {{{12, {13}}, 14}, 21, 22}, 23, {{24, 31, {32, 33}, 34}}}; return aaa[1];",
         {},
         {21, 22, 23, 24}},
        {"a struct",
         "struct S { float a; float3 b; };",
         "S s = {1, 2, 3, 4}; return float4(s.b, s.a);",
         {},
         {2, 3, 4, 1}},
        {"nested structs",
         "struct A { float4 aaa; float4 bbb; }; struct B { int3 ccc; A ddd; };",
         "B val = {11, {12, 13, 21, {{{22}}}, 23}, {{24, 31, 32}}, 33, 34}; return val.ddd.aaa;",
         {},
         {21, 22, 23, 24}},
        {"an unsized array of structs",
         "struct foo { float3 foo1; float4 foo2; }; struct bar { foo aa; int2 bb; float4 cc[2]; };",
         "bar p[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,"
         "           201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217};"
         "return p[0].aa.foo2 + p[1].cc[1];",
         {},
         {318, 320, 322, 324}},
        {"a matrix, row by row", "", "float2x2 m = {{1, 2}, 3, 4}; return float4(m[0], m[1]);", {}, {1, 2, 3, 4}},
        {"values of registers",
         kRegisters,
         "float4 v[2] = {c[0].xy, c[1], c[0].zw}; return v[1].wxyz;",
         {{1, 2, 3, 4}, {5, 6, 7, 8}},
         {4, 7, 8, 3}},
        {"a static const global",
         "static const float4 table[] = {1, 2, 3, 4, 5, 6, 7, 8}; float4 c[8] : register(c0);",
         "return table[(int)c[0].x];",
         {{1, 0, 0, 0}},
         {5, 6, 7, 8}},
    });
}

// A cast between types of as many components copies them in the order an
// initializer list fills them: vectors, matrices row by row, structs and
// arrays in order. Tests on Windows show an array of four floats and a
// struct of a float3 and a float copied into each other in that order.
TEST_F(HlslSemanticsTest, CastsBetweenTypesOfAsManyComponentsCopyThemInOrder) {
    const std::vector<Float4> values = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    check({
        {"a float4 to a struct",
         "struct S { float3 a; float b; };",
         "float4 c0 = float4(1, 2, 3, 4); S s = (S)c0; return float4(s.b, s.a);",
         {},
         {4, 1, 2, 3}},
        {"a struct to a float4",
         "struct S { float a; float3 b; }; float4 c[8] : register(c0);",
         "S s = {c[0].x, c[0].yzw}; return (float4)s;",
         values,
         {1, 2, 3, 4}},
        {"a struct to a struct",
         "struct A { float2 x; float2 y; }; struct B { float z; float3 w; };"
         "float4 c[8] : register(c0);",
         "A a = {c[1].xy, c[1].zw}; B b = (B)a; return float4(b.w, b.z);",
         values,
         {6, 7, 8, 5}},
        {"a float3x2 to a float2x3",
         kRegisters,
         "float3x2 m = float3x2(c[0].xy, c[0].zw, c[1].xy); float2x3 n = (float2x3)m; return float4(n[1], n[0].x);",
         values,
         {4, 5, 6, 1}},
        {"an array to a float4",
         kRegisters,
         "float v[4] = {c[1].x, c[1].y, c[0].z, c[0].w}; return (float4)v;",
         values,
         {5, 6, 3, 4}},
        {"single", kRegisters, "single x = c[0].y; return x * 2;", values, {4, 4, 4, 4}},
    });
}

// Tests on Windows show that such a cast drops the components left over,
// converting each (a float to an int truncates), unless a matrix of more
// than one row and column takes or gives them.
TEST_F(HlslSemanticsTest, CastsDropTheComponentsLeftOver) {
    const std::vector<Float4> values = {{10.4f, 11.4f, 12.4f, 13.4f}, {21, 22, 23.4f, 24.4f}};
    check({
        {"a float4 to int[3]",
         kRegisters,
         "int i[3] = (int[3])c[0]; return float4(i[0], i[1], i[2], i[2]);",
         values,
         {10, 11, 12, 12}},
        {"a float4 to a smaller struct",
         "struct S { int a; float b[2]; }; float4 c[8] : register(c0);",
         "S s = (S)c[0]; return float4(s.a, s.a, s.b[0], s.b[1]);",
         values,
         {10, 10, 11.4f, 12.4f},
         1e-6f},
        {"a struct to an int4",
         "struct S { int2 a; float b[2]; float c; }; float4 k[8] : register(c0);",
         "S s = {k[1], 25}; return (int4)s;",
         values,
         {21, 22, 23, 24}},
        {"float[6] to int[4]",
         kRegisters,
         "float f[6] = {c[1].x, c[1].y, c[1].z, c[1].w, 5, 6}; int i[4] = (int[4])f;"
         "return float4(i[0], i[1], i[2], i[3]);",
         values,
         {21, 22, 23, 24}},
    });
}

// Tests on Windows show that assignment, initialisation, an argument and a
// returned value convert implicitly between structs and arrays whose
// components, in order, are as many and of the same types (a float[4] and
// a struct of a float3 and a float, either way; a struct of an int2 and a
// float for one of an int[2] and a float; nested structs of 38 components),
// each component from its own.
TEST_F(HlslSemanticsTest, StructsAndArraysOfTheSameComponentsConvert) {
    const char* apple = "struct Apple { float3 aa; float bb; }; float4 c[8] : register(c0);";
    const std::vector<Float4> values = {{1, 2, 3, 4}};
    check({
        {"a float[4] assigned to a struct",
         apple,
         "float f[4] = {c[0].x, c[0].y, c[0].z, c[0].w}; Apple a; a = f; return float4(a.aa, a.bb);",
         values,
         {1, 2, 3, 4}},
        {"a float[4] initialised from a struct",
         apple,
         "Apple a = {c[0].w, c[0].z, c[0].y, c[0].x}; float f[4] = a; return float4(f[0], f[1], f[2], f[3]);",
         values,
         {4, 3, 2, 1}},
        {"a struct for a parameter of another struct type",
         "struct Apple { int2 aa; float cc; }; struct Banana { int aa[2]; float cc; };"
         "float4 c[8] : register(c0);"
         "float4 eat(Banana b) { return float4(b.aa[0], b.aa[1], b.cc, 0); }",
         "Apple a = {int2(c[0].xy), c[0].z}; return eat(a);",
         values,
         {1, 2, 3, 0}},
        {"a float[4] returned as a struct",
         "struct Apple { float3 aa; float bb; }; float4 c[8] : register(c0);"
         "Apple pick(float4 v) { float f[4] = {v.w, v.z, v.y, v.x}; return f; }",
         "Apple a = pick(c[0]); return float4(a.aa, a.bb);",
         values,
         {4, 3, 2, 1}},
        {"a float[4] for an out parameter of a struct",
         "struct Apple { float3 aa; float bb; }; float4 c[8] : register(c0);"
         "void fill(out Apple a, float4 v) { a.aa = v.yzw; a.bb = v.x; }",
         "float f[4]; fill(f, c[0]); return float4(f[0], f[1], f[2], f[3]);",
         values,
         {2, 3, 4, 1}},
        {"a call converted is made once",
         "struct Apple { float3 aa; float bb; }; struct Pear { float2 aa; float2 bb; };"
         "float4 c[8] : register(c0); static float calls = 0;"
         "Apple grow(float4 v) { calls += 1; Apple a = {v.xyz, calls}; return a; }",
         "Pear p = grow(c[0]); return float4(p.aa.x, p.bb, calls);",
         values,
         {1, 3, 1, 1}},
        {"a call cast is made once",
         "struct Apple { float3 aa; float bb; }; float4 c[8] : register(c0); static float calls = 0;"
         "Apple grow(float4 v) { calls += 1; Apple a = {v.xyz, calls}; return a; }",
         "float3 v = (float3)grow(c[0]); return float4(v, calls);",
         values,
         {1, 2, 3, 1}},
        {"nested structs of 38 components",
         "struct A { float3 xx[2]; int4 yy; }; struct B { A apples[2]; int3 bb[2]; int4 cc[3]; };"
         "struct C { int2 xx; int yy[3]; };"
         "struct D { float4 aa; float2 bb; int cc[4]; float dd[6]; C cherries[4]; int2 ee; };"
         "float4 c[8] : register(c0);",
         "B b = {c[0].x - 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,"
         " 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};"
         "D d; d = b; return d.aa + d.cherries[3].yy[2] + d.ee.xyxx;",
         values,
         {71, 73, 73, 74}},
    });
}

}  // namespace

// A matrix of one row or one column, declared as floatRxC or matrix<float,
// R, C>: m[i] is its row i (the whole vector of a 1xN, a float1 of an Nx1),
// _mRC and _RC name its components, casts take the rows and columns they
// keep. c[0] holds (1, 2, 3, 4) and c[1] (-1, 2, -3, 0.5) here.
TEST_F(HlslSemanticsTest, MatricesOfOneRowOrColumnAreIndexedAndSwizzledAsMatrices) {
    const std::vector<Float4> values = {{1, 2, 3, 4}, {-1, 2, -3, 0.5f}};
    check({
        {"the row of a float1x4", kRegisters, "float1x4 m = float1x4(c[0]); return m[0];", values, {1, 2, 3, 4}},
        {"the rows of a float4x1",
         kRegisters,
         "float4x1 m = float4x1(c[0]); return float4(m[0], m[1][0], m[2].x, m[3]);",
         values,
         {1, 2, 3, 4}},
        {"a component of a float1x4 by two indices",
         kRegisters,
         "float1x4 m = float1x4(c[0]); int i = (int)c[1].y; return float4(m[0][3], m[0][i], m[0][1], m[0].x);",
         values,
         {4, 3, 2, 1}},
        {"swizzles of a float1x4",
         kRegisters,
         "float1x4 m = float1x4(c[0]); return float4(m._m03, m._12, m._m00_m01);",
         values,
         {4, 2, 1, 2}},
        {"swizzles of a float4x1",
         kRegisters,
         "float4x1 n = float4x1(c[0]); return float4(n._m30, n._31_21, n._41);",
         values,
         {4, 3, 2, 4}},
        {"a float1x1",
         kRegisters,
         "float1x1 s = c[0].y; return float4(s, s._m00, s._11, s[0][0]);",
         values,
         {2, 2, 2, 2}},
        {"matrix<float, 1, 3> and matrix<float, 2, 1>",
         kRegisters,
         "matrix<float, 1, 3> t = {c[0].xyz}; matrix<float, 2, 1> u = {c[0].w, c[1].x};"
         "return float4(t[0].yz, u[1], u._m00);",
         values,
         {2, 3, -1, 4}},
        {"a write through a swizzle and an index",
         kRegisters,
         "float1x4 m = float1x4(c[0]); m._m01 = 20; m[0][3] = 40; return m[0];",
         values,
         {1, 20, 3, 40}},
        {"operators and component-wise intrinsics keep the shape",
         kRegisters,
         "float1x4 m = float1x4(c[1]); return abs(m)[0] + (m * 2)[0] + (-m)[0];",
         values,
         {0, 4, 0, 1}},
        {"saturate and lerp of a float4x1",
         kRegisters,
         "float4x1 m = float4x1(c[1]); return float4(saturate(m)[1], lerp(m, 1, 0.5)[2], max(m, 0)[0], m[3]);",
         values,
         {1, -1, 0, 0.5f}},
        {"casts to and from vectors",
         kRegisters,
         "float1x4 m = (float1x4)c[0]; float4x1 n = (float4x1)c[1]; float4 v = (float4)m + (float4)n; return v;",
         values,
         {0, 4, 0, 4.5f}},
        // The documentation of casts: a cast to a smaller matrix keeps its
        // upper left part.
        {"casts from a larger matrix",
         kRegisters,
         "float3x3 m = float3x3(c[0].xyz, c[1].xyz, 7, 8, 9); float2x1 a = (float2x1)m; float1x2 b = (float1x2)m;"
         "float3x1 d = (float3x1)m; return float4(a[1], b[0].y, d[2], a[0]);",
         values,
         {-1, 2, 7, 1}},
        // The documentation of conversions: a matrix converts implicitly
        // to a smaller one, its upper left part.
        {"implicit conversions from a larger matrix",
         "float4x4 g : register(c0);",
         "float3x3 m = float3x3(1, 2, 3, 4, 5, 6, 7, 8, 9); float1x3 r = m; float3x1 k = m; float1x1 s = m;"
         "float2x1 fromRegisters = g; return float4(r[0].z, k[2], s, fromRegisters[1]);",
         {{10, 20, 9, 9}, {30, 9, 9, 9}},
         {3, 7, 1, 20}},
        {"transpose",
         kRegisters,
         "float1x4 m = float1x4(c[0]); float4x1 t = transpose(m); float1x4 back = transpose(t);"
         "return float4(t[1], t._m20, back[0].w, t[0][0]);",
         values,
         {2, 3, 4, 1}},
    });
}

// mul(x, y) of matrices of one row or column, by its definition: a sum of
// products over the inner dimension, the longer inner dimension truncated
// to the shorter (as tests on Windows show for larger matrices); the result
// has the rows of x and the columns of y. y is the matrix of rows (1, 2, 3,
// 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16).
TEST_F(HlslSemanticsTest, MulTakesMatricesOfOneRowOrColumn) {
    const std::vector<Float4> values = {{10, 2, 3, 0}, {1, 0, 0, 1}, {1, 10, 100, 1000}};
    const char* y = "float4x4 y = float4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);";
    auto body = [&](const char* rest) { return std::string(y) + rest; };
    const std::string
        scaleByRow = body("float1x1 s = c[0].x; return mul(s, y)[0];"),
        scaleByColumn = body("float1x1 s = c[0].x; float4x1 r = mul(y, s); return float4(r[0], r[1], r[2], r[3]);"),
        rowByMatrix = body("float1x4 a = float1x4(c[1]); return mul(a, y)[0];"),
        matrixByColumn =
            body("float4x1 a = float4x1(c[1]); float4x1 r = mul(y, a); return float4(r[0], r[1], r[2], r[3]);"),
        truncatedRows = body("float2x1 a = float2x1(c[0].yz); float2x4 r = mul(a, y); return r[1];"),
        truncatedColumns = body("float4x2 r = mul(y, (float1x2)c[0].xy); return float4(r[1], r[3]);");
    check({
        {"1x1 by 4x4: the first row scaled", kRegisters, scaleByRow.c_str(), values, {10, 20, 30, 40}},
        {"4x4 by 1x1: the first column scaled", kRegisters, scaleByColumn.c_str(), values, {10, 50, 90, 130}},
        {"1x4 by 4x4", kRegisters, rowByMatrix.c_str(), values, {14, 16, 18, 20}},
        {"4x4 by 4x1", kRegisters, matrixByColumn.c_str(), values, {5, 13, 21, 29}},
        {"4x1 by 1x4: the outer product",
         kRegisters,
         "float4x1 a = float4x1(1, 2, 3, 4); float1x4 b = float1x4(c[2]); float4x4 o = mul(a, b); return o[2];",
         values,
         {3, 30, 300, 3000}},
        {"1x4 by 4x1: the inner product",
         kRegisters,
         "float1x4 a = float1x4(1, 2, 3, 4); float4x1 b = float4x1(c[2]); float1x1 d = mul(a, b); return d;",
         values,
         {4321, 4321, 4321, 4321}},
        {"2x1 by 4x4: the first row of y", kRegisters, truncatedRows.c_str(), values, {3, 6, 9, 12}},
        {"4x4 by 1x2: the first column of y", kRegisters, truncatedColumns.c_str(), values, {50, 10, 130, 26}},
        {"1x4 by 1x4: the first component of x",
         kRegisters,
         "float1x4 a = float1x4(c[0].yxxx); float1x4 b = float1x4(1, 2, 3, 4); return mul(a, b)[0];",
         values,
         {2, 4, 6, 8}},
        {"vectors and scalars",
         kRegisters,
         "float1x4 a = float1x4(c[2]); float4 v = c[1];"
         "return float4(mul(a, v), mul(v, (float4x1)c[2]), mul(2, a)[0].y, mul(a, 0.5)[0].x);",
         values,
         {1001, 1001, 20, 0.5f}},
    });
}

// Constants of one row or column take the registers Direct3D 9's packing
// gives them: column_major (the default) a register for each column,
// row_major one for each row, the components from x on.
TEST_F(HlslSemanticsTest, ConstantsOfOneRowOrColumnTakeARegisterPerColumnOrRow) {
    const std::vector<Float4> spread = {{1, 9, 9, 9}, {2, 9, 9, 9}, {3, 9, 9, 9}, {4, 9, 9, 9}, {10, 20, 30, 40}};
    const std::vector<Float4> packed = {{1, 2, 3, 4}, {10, 20, 30, 40}};
    check({
        {"a column_major float1x4", "float1x4 m : register(c0);", "return m[0];", spread, {1, 2, 3, 4}},
        {"a row_major float1x4", "row_major float1x4 m : register(c0);", "return m[0];", packed, {1, 2, 3, 4}},
        {"a column_major float4x1",
         "float4x1 m : register(c0);",
         "return float4(m[0], m[1], m[2], m._m30);",
         packed,
         {1, 2, 3, 4}},
        {"a row_major float4x1",
         "row_major float4x1 m : register(c0);",
         "return float4(m[0], m[1], m[2], m._m30);",
         spread,
         {1, 2, 3, 4}},
        {"a float1x1", "float1x1 s : register(c1);", "return s;", packed, {10, 10, 10, 10}},
        {"pack_matrix(row_major)",
         "#pragma pack_matrix(row_major)\nfloat1x4 m : register(c0);",
         "return m[0];",
         packed,
         {1, 2, 3, 4}},
        {"the global after a column_major float1x3",
         "float1x3 m; float4 after;",
         "return float4(m[0], 0) + after;",
         spread,
         {5, 11, 12, 9}},
        {"the global after a column_major float1x4",
         "float1x4 m; float4 after;",
         "return m[0] + after;",
         spread,
         {11, 22, 33, 44}},
        // Only the registers the shader reads are taken (as the allocation
        // of other globals shows): two here, the global after in c2.
        {"the global after a column_major float1x4 read in part",
         "float1x4 m; float4 after;",
         "return float4(m._m01, m[0][0], 0, 0) + after;",
         spread,
         {5, 10, 9, 9}},
        {"the global after a row_major float4x1 read in part",
         "row_major float4x1 m; float4 after;",
         "return float4(m[2], m._m00, 0, 0) + after;",
         spread,
         {7, 10, 9, 9}},
        // An array's elements each take the registers of one.
        {"arrays of them",
         "float1x2 a[2] : register(c0); row_major float2x1 b[2] : register(c4);",
         "int i = (int)a[0][0].x; return float4(a[i][0].y, a[1]._m00, b[1][1], b[0]._m10);",
         {{1, 9, 9, 9},
          {2, 9, 9, 9},
          {3, 9, 9, 9},
          {4, 9, 9, 9},
          {10, 9, 9, 9},
          {20, 9, 9, 9},
          {30, 9, 9, 9},
          {40, 9, 9, 9}},
         {4, 3, 40, 20}},
        // A struct's members each start a register and take the registers
        // they take as globals.
        {"members of a struct",
         "struct S { float1x2 m; float b; row_major float2x1 n; }; S s : register(c0); float4 after;",
         "return float4(s.m[0].y, s.b, s.n[1], s.m._m00 + s.n._m10) + after;",
         {{1, 9, 9, 9}, {2, 9, 9, 9}, {3, 9, 9, 9}, {4, 9, 9, 9}, {5, 9, 9, 9}, {10, 20, 30, 40}},
         {12, 23, 35, 46}},
        {"mul of a constant 1x1 by a constant 4x4",
         "float1x1 s : register(c4); float4x4 rows : register(c0);",
         "return mul(s, rows)[0];",
         {{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}, {10, 0, 0, 0}},
         {10, 20, 30, 40}},
    });
}

constexpr DWORD kCompatible = D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY;

// With D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY the era's compiler lets a
// shader write its global constants (without it, "error X3025: global
// variables are implicitly constant, enable compatibility mode to allow
// modification", as its output in public logs shows). The constant
// registers are read-only (the instruction set's c registers), so a write
// goes to a copy of the shader's own: what runs after it, in any function,
// reads the value written, the rest of the constant its register.
TEST_F(HlslSemanticsTest, WrittenGlobalsAreTheShadersOwnInCompatibilityMode) {
    check({
        {"a component written",
         "float4 g : register(c1);",
         "g.x = 5; return g;",
         {{0, 0, 0, 0}, {1, 2, 3, 4}},
         {5, 2, 3, 4},
         0,
         kCompatible},
        {"read by a function called after the write",
         "float k : register(c0); float twice() { return k * 2; }",
         "k += 1; return twice();",
         {{3, 0, 0, 0}},
         {8, 8, 8, 8},
         0,
         kCompatible},
        {"an out argument",
         "float4 g : register(c0); void clear(out float4 v) { v = 0.5; }",
         "float4 before = g; clear(g); return before + g;",
         {{1, 2, 3, 4}},
         {1.5f, 2.5f, 3.5f, 4.5f},
         0,
         kCompatible},
        {"a member of a struct holding an array",
         "struct S { float4 a; float b[2]; }; S s : register(c0);",
         "s.b[1] = 4; return s.a + s.b[1] + s.b[0];",
         {{1, 2, 3, 4}, {10, 0, 0, 0}, {20, 0, 0, 0}},
         {15, 16, 17, 18},
         0,
         kCompatible},
    });
}

// Tests on Windows show a typedef without a packing of its own taking the
// pack pragma in force where it is declared; before the first pragma a
// matrix typedef takes the packing of each declaration, and an array
// typedef's elements the packing of their own line, as struct members do.
// c0 holds (0.1, 0.2), c1 (0.3, 0.4): row_major reads (0.1, 0.2, 0.3, 0.4).
TEST_F(HlslSemanticsTest, PackPragmasPackTheTypedefsDeclaredUnderThem) {
    const std::vector<Float4> rows = {{0.1f, 0.2f, 0, 0}, {0.3f, 0.4f, 0, 0}};
    check({
        {"a typedef under row_major, used under column_major",
         "#pragma pack_matrix(row_major)\ntypedef float2x2 mat_t;\n#pragma pack_matrix(column_major)\n"
         "uniform mat_t m;",
         "return float4(m[0], m[1]);",
         rows,
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"a typedef before any pragma, used under row_major",
         "typedef float2x2 mat_t;\n#pragma pack_matrix(row_major)\nuniform mat_t m;",
         "return float4(m[0], m[1]);",
         rows,
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"an array typedef under row_major, used under column_major",
         "#pragma pack_matrix(row_major)\ntypedef float2x2 pair_t[2];\n#pragma pack_matrix(column_major)\n"
         "uniform pair_t a;",
         "return float4(a[0][0], a[1][1]);",
         {{0.3f, 0.4f, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.6f, 0, 0}},
         {0.3f, 0.4f, 0.5f, 0.6f}},
        {"a typedef of an array typedef declared before any pragma",
         "typedef float2x2 pair_t[2];\n#pragma pack_matrix(row_major)\ntypedef pair_t pair2_t;\nuniform pair2_t a;",
         "return float4(a[0][0], a[1][1]);",
         {{0.3f, 0, 0, 0}, {0.4f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0.6f, 0, 0}},
         {0.3f, 0.4f, 0.5f, 0.6f}},
    });
}

// Shader models 2 and 3 have no integer arithmetic (their instruction
// references list float arithmetic only), and the era's compiler keeps
// every int in a float: what is computed at run time is computed as
// floats, a division truncates and % takes the dividend's sign, as tests
// on Windows show (42 / -5 = -8, -42 % 5 = -2), and a conversion to int
// keeps the whole part of the float, however large (they show a uint
// 0xfffffffe cast to int and back to float as 4294967296).
TEST_F(HlslSemanticsTest, IntegersComputeAsFloatsAtRunTime) {
    check({
        {"16777217 % 10, 16777217 as a float is 16777216",
         "",
         "int x = 16777217; int y = 10; return float4(x % y, x, 0, 0);",
         {},
         {6, 16777216, 0, 0}},
        {"-x of -2147483648",
         "",
         "int x = -2147483648; return float4(-x, x, 0, 0);",
         {},
         {2147483648.0f, -2147483648.0f, 0, 0}},
        {"a product and a sum beyond 32 bits",
         kRegisters,
         "int x = c[0].x; int y = c[0].y; return float4(x * y, x + 2147483647, 0, 0);",
         {{100000, 100000, 0, 0}},
         {1e10f, 2147583647.0f, 0, 0}},
        {"casts to int of negative and large values",
         kRegisters,
         "int4 i = (int4)c[0]; return i;",
         {{-1.9f, -0.5f, 3e9f, -1e10f}},
         {-1, 0, 3e9f, -1e10f}},
        {"casts of constants and of a uint beyond the range of int",
         "",
         "float f = 2.6; uint u = 0xfffffffe; bool b = true; half h = -3.6;"
         "return float4((float)(int)f - 1.5, (float)(int)u + 2.5, (float)(int)b / 2, (float)(int)h + 3.5);",
         {},
         {0.5f, 4294967296.0f, 0.5f, 0.5f}},
        {"int, uint and bool constants cast to int",
         "uniform float f; uniform uint u; uniform bool b; uniform float h;",
         "return float4((float)(int)f - 1.5, (float)(int)u + 2.5, (float)(int)b / 2, (float)(int)(half)h + 3.5);",
         {{2.6f, 0, 0, 0}, {-2, 0, 0, 0}, {1, 0, 0, 0}, {-3.6f, 0, 0, 0}},
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"division truncates",
         kRegisters,
         "int x = c[0].x; int y = c[0].y; return float4(x / y, -x / y, x / -y, -x / -y);",
         {{42, 5, 0, 0}},
         {8, -8, -8, 8}},
        {"% takes the sign of the dividend",
         kRegisters,
         "int x = c[0].x; int y = c[0].y; return float4(x % y, -x % y, x % -y, -x % -y);",
         {{42, 5, 0, 0}},
         {2, -2, 2, -2}},
        {"vectors",
         kRegisters,
         "int2 x = c[0].xz; int2 y = c[0].yw; int2 z = c[1].xy; int2 w = c[1].zw;"
         "return float4(x / y, z % w);",
         {{45, 5, 50, 10}, {3, 8, 2, 5}},
         {9, 5, 1, 3}},
        {"a float3 assigned to an int3",
         "uniform float3 f;",
         "int3 r = f; return float4(r, 0);",
         {{10.3f, 11.5f, 12.8f, 13.1f}},
         {10, 11, 12, 0}},
        {"abs of an int4", "uniform float4 a;", "return abs(int4(a));", {{5, -7, 0, -10}}, {5, 7, 0, 10}},
        {"the lowest int divided by -1, at run time",
         "",
         "int x = -2147483648; int y = -1; return float4(x / y, 0, 0, 0);",
         {},
         {2147483648.0f, 0, 0, 0}},
    });
}

// Tests on Windows show the era's compiler folding the constant
// expressions of the source as 32-bit integers: an unsuffixed literal is an
// int (3000000000 is -1294967296), a uint wraps, an int sum that leaves the
// range is -2147483648, and a uint beyond the range of int stays what it is
// when assigned to an int.
TEST_F(HlslSemanticsTest, IntegerConstantsFoldAsThirtyTwoBitIntegers) {
    check({
        {"uint x = 3000000000u", "", "uint x = 3000000000u; return float4(x, 0, 0, 0);", {}, {3e9f, 0, 0, 0}},
        {"int x = 3000000000u", "", "int x = 3000000000u; return float4(x, 0, 0, 0);", {}, {3e9f, 0, 0, 0}},
        {"int x = 3000000000", "", "int x = 3000000000; return float4(x, 0, 0, 0);", {}, {-1294967296.0f, 0, 0, 0}},
        {"literals",
         "",
         "return float4(3000000000u, 3000000000, 3000000000u + 3000000000u, 3000000000 + 3000000000);",
         {},
         {3e9f, -1294967296.0f, 1705032704.0f, -2147483648.0f}},
        {"variables initialised by sums",
         "",
         "uint x = 3000000000u + 3000000000u; int y = 3000000000 + 3000000000; return float4(x, y, 0, 0);",
         {},
         {1705032704.0f, -2147483648.0f, 0, 0}},
        {"a float sum", "", "float x = 3000000000.0 + 3000000000.0; return x;", {}, {6e9f, 6e9f, 6e9f, 6e9f}},
        {"16777217 % 10 folded", "", "return float4(16777217 % 10, 0, 0, 0);", {}, {7, 0, 0, 0}},
    });
}

// Tests on Windows show 0 / 0 comparing as 0 in shader models 2 and 3 (a
// NaN would make every ordered comparison false), and -0 not less than 0.
// c0 holds (0, 1.5, 1.5, 0), n is c0.x / c0.w.
TEST_F(HlslSemanticsTest, ComparisonsOfFloatsAndAZeroDividedByZero) {
    const std::string body = R"(
        float4 f = c[0];
        float4 result;
        float n = f.x / f.w;
        result.x  = (f.y > f.x)   ?        1.0 : 0.0;
        result.x += (f.y < f.x)   ?       10.0 : 0.0;
        result.x += (f.y >= f.x)  ?      100.0 : 0.0;
        result.x += (f.y <= f.x)  ?     1000.0 : 0.0;
        result.x += !(f.y <= f.x) ?    10000.0 : 0.0;
        result.x += !(f.y >= f.x) ?   100000.0 : 0.0;
        result.x += !(f.y < f.x)  ?  1000000.0 : 0.0;
        result.x += !(f.y > f.x)  ? 10000000.0 : 0.0;
        result.y  = (n > f.x)   ?        1.0 : 0.0;
        result.y += (n < f.x)   ?       10.0 : 0.0;
        result.y += (n >= f.x)  ?      100.0 : 0.0;
        result.y += (n <= f.x)  ?     1000.0 : 0.0;
        result.y += !(n <= f.x) ?    10000.0 : 0.0;
        result.y += !(n >= f.x) ?   100000.0 : 0.0;
        result.y += !(n < f.x)  ?  1000000.0 : 0.0;
        result.y += !(n > f.x)  ? 10000000.0 : 0.0;
        result.z  = (f.z == f.y)  ?        1.0 : 0.0;
        result.z += (f.z != f.y)  ?       10.0 : 0.0;
        result.z += !(f.z == f.y) ?      100.0 : 0.0;
        result.z += !(f.z != f.y) ?     1000.0 : 0.0;
        result.z += (n == f.y)    ?    10000.0 : 0.0;
        result.z += (n != f.y)    ?   100000.0 : 0.0;
        result.z += !(n == f.y)   ?  1000000.0 : 0.0;
        result.z += !(n != f.y)   ? 10000000.0 : 0.0;
        result.w  = (f.y < f.x || f.y >= f.x) ?  1.0 : 0.0;
        result.w += (n < f.x || n >= f.x)     ? 10.0 : 0.0;
        return result;)";
    check({
        {"eight comparisons of each kind",
         kRegisters,
         body.c_str(),
         {{0, 1.5f, 1.5f, 0}},
         {1010101, 11001100, 1101001, 11}},
        {"a zero divided by zero, returned", kRegisters, "return c[0].x / c[0].y;", {{0, 0, 0, 0}}, {0, 0, 0, 0}},
        {"-0 < 0", "float a;", "return -0.0f < a;", {{0, 0, 0, 0}}, {0, 0, 0, 0}},
    });
}

// A zero divided by zero stays 0 (as above) wherever the divisor comes
// from, also where it only looks positive: a loop that halves it reaches 0
// (4 * 0.5^200), exp2(-200) is 0, and a divisor below the smallest normal
// float is 0 to a driver that flushes subnormals, and so may be a product
// whose factors the driver regroups. Where the divisor is positive, the
// quotients are as ever: c0 holds (0, 7, -7, 1).
TEST_F(HlslSemanticsTest, AZeroDividedByADivisorThatMayBeZeroIsZero) {
    const std::vector<Float4> values = {{0, 7, -7, 1}, {-200, 1e-30f, 0, 0}};  // c0, c1
    check({
        {"positive constant divisors",
         kRegisters,
         "return c[0] / float4(4, 0.5, 4, 2);",
         values,
         {0, 14, -1.75f, 0.5f}},
        {"a positive constant divisor of a vector", kRegisters, "return c[0] / 0.25;", values, {0, 28, -28, 4}},
        {"a divisor that a loop doubles",
         kRegisters,
         "float d = 4; float4 r = 0; for (int i = 0; i < 3; i++) { r += c[0] / d; d *= 2; } return r;",
         values,
         {0, 3.0625f, -3.0625f, 0.4375f}},
        {"a divisor that a loop halves to zero",
         kRegisters,
         "float d = 4; for (int i = 0; i < 200; i++) d *= 0.5; return c[0].xxxx / d;",
         values,
         {0, 0, 0, 0}},
        {"exp2 of -200", kRegisters, "return c[0].xxxx / exp2(c[1].x);", values, {0, 0, 0, 0}},
        {"products of positives below the smallest normal float",
         kRegisters,
         "float d = 1e-20; for (int i = 0; i < 3; i++) d *= 2;"
         "return float4(c[0].x / (d * 1e-20), c[0].x / (d * 1e-30), c[0].x / 1e-40, c[0].x / (c[1].y * c[1].y));",
         values,
         {0, 0, 0, 0}},
        {"a product that a driver may regroup into one below the smallest normal float",
         kRegisters,
         "float d = 1e20; float e = 1e-20; for (int i = 0; i < 3; i++) { d *= 2; e *= 2; }"
         "return c[0].xxxx / (d * e * 1e-20);",
         values,
         {0, 0, 0, 0}},
    });
}

// Tests on Windows show ps_2_0 comparing a == b as (a - b) * (a - b) == 0,
// so numbers whose difference squares to 0 are equal, and ps_3_0 not.
TEST_F(HlslSemanticsTest, Ps20EqualityIsASquaredDifferenceOfZero) {
    const std::vector<Float4> values = {{1e-37f, 1e-37f, 1e+38f, 1e+38f}, {0, -1e-37f, 1e+38f, -1e+38f}};
    Case ps20{"ps_2_0", "float4 a, b;", "return a == b;", values, {1, 1, 1, 0}};
    ps20.profile = "ps_2_0";
    check({
        ps20,
        {"ps_3_0", "float4 a, b;", "return a == b;", values, {0, 0, 1, 0}},
    });
}

// asin, acos and atan as the era's compiler builds them: the polynomials of
// Abramowitz and Stegun 4.4.45 and 4.4.47, whose values tests on Windows
// record (each within the tolerance those tests allow).
TEST_F(HlslSemanticsTest, InverseTrigonometryIsTheErasPolynomials) {
    const char* acos = "return float4(acos(c[0].x), acos(c[0].y), acos(c[0].z), acos(c[0].w));";
    const char* asin = "return round(float4(asin(c[0].x), asin(c[0].y), asin(c[0].z), asin(c[0].w)) * 20000);";
    const char* atan = "return float4(atan(c[0].x), atan(c[0].y), atan(c[0].z), atan(c[0].w));";
    check({
        {"acos at -1, -0.5, 0, 0.5",
         kRegisters,
         acos,
         {{-1, -0.5f, 0, 0.5f}},
         {3.14159274f, 2.094441441f, 1.57072878f, 1.04715133f},
         2e-6f},
        {"acos at 1", kRegisters, acos, {{1, 1, 1, 1}}, {0, 0, 0, 0}, 2e-6f},
        {"asin scaled by 20000", kRegisters, asin, {{-1, -0.5f, 0, 0.5f}}, {-31416, -10473, 1, 10473}},
        {"atan at -1, -0.5, 0, 1",
         kRegisters,
         atan,
         {{-1, -0.5f, 0, 1}},
         {-0.785409629f, -0.4636476f, 0, 0.785409629f},
         8e-6f},
    });
}

// Shader models 2 and 3 have no square root or natural logarithm: sqrt is
// rcp of rsq, rsqrt rsq, log2 log, and log and log10 log times a constant.
// rsq and log take the absolute value of their source, and log of 0 is
// -FLT_MAX (the references of rsq and log), so that sqrt(-4) is 2, and
// log(0) -FLT_MAX * ln 2 (log10(0) -FLT_MAX * log10(2)), all finite; pow is
// the instruction pow, |x| to the y, which its reference expands as
// exp(y * log(x)): 1 for 0 to the 0.
TEST_F(HlslSemanticsTest, SquareRootsAndLogarithmsTakeTheMagnitude) {
    check({
        {"sqrt", kRegisters, "return sqrt(c[0]);", {{-4, 0, 2.25f, -0.25f}}, {2, 0, 1.5f, 0.5f}, 1e-6f},
        {"rsqrt", kRegisters, "return rsqrt(c[0]);", {{-4, 0.25f, -1, 16}}, {0.5f, 2, 1, 0.25f}, 1e-6f},
        {"log2", kRegisters, "return log2(c[0]);", {{-8, 0, 0.5f, -1}}, {3, -3.40282347e38f, -1, 0}, 1e-6f},
        {"log and log10 of 0, scaled down, and of negative values",
         kRegisters,
         "return float4(log(c[0].x) / 1e38, log10(c[0].x) / 1e38, log(c[0].y), log10(c[0].z));",
         {{0, -2.71828183f, -100, 0}},
         {-2.35865763f, -1.02435f, 1, 2},
         1e-4f},
        {"pow of negative and zero bases",
         kRegisters,
         "return float4(pow(c[0].x, c[0].y), pow(c[0].x, 2), pow(c[0].z, c[0].y), pow(c[0].z, c[0].z));",
         {{-2, 3, 0, 0}},
         {8, 4, 0, 1},
         1e-5f},
        {"pow of positive bases, as tests on Windows record",
         kRegisters,
         "return float4(pow(c[0].y, 3), pow(c[0].xy, c[0].zw), pow(0.5, c[0].w));",
         {{0.4f, 0.8f, 2.5f, 2}},
         {0.512f, 0.101192884f, 0.64f, 0.25f},
         2e-7f},
    });
}

// The documentation of matrix components: _RC names row R, column C from
// 1, _mRC from 0; a swizzle of several is the vector of those components.
// The matrix holds the rows (1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12),
// (13, 14, 15, 16).
TEST_F(HlslSemanticsTest, MatrixSwizzlesReadTheComponentsTheyName) {
    const std::vector<Float4> rows = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const std::vector<Float4> columns = {{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}};
    check({
        {"of a row_major constant",
         "row_major float4x4 m : register(c0);",
         "return m._21_31_11_12;",
         rows,
         {5, 9, 1, 2}},
        {"of a column_major constant",
         "float4x4 m : register(c0);",
         "return m._m10_m20_m00_m01;",
         columns,
         {5, 9, 1, 2}},
        {"of a local, repeated",
         "float4x4 g : register(c0);",
         "float4x4 l = g; return float4(l._44_14_41, l._m33);",
         columns,
         {16, 4, 13, 16}},
        {"of a float3x2, three of them",
         "float3x2 g : register(c0);",
         "float3x2 l = g; return float4(l._31_12_22, 0);",
         {{1, 3, 5, 0}, {2, 4, 6, 0}},
         {5, 2, 4, 0}},
    });
}

// m[i] is row i of the matrix (the documentation of matrix indexing), i read
// at run time. A column_major constant holds a column in each register, so
// the row lies across them. The matrix holds the rows (1, 2, 3, 4), (5, 6,
// 7, 8), (9, 10, 11, 12), (13, 14, 15, 16); the local ones are those tests
// on Windows read.
TEST_F(HlslSemanticsTest, MatrixRowsArePickedByAVariable) {
    const std::vector<Float4> columns = {{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}, {1, 3, 0, 0}};
    check({
        {"of a column_major constant",
         "float4x4 m : register(c0); float4 i : register(c4);",
         "return m[i.x];",
         columns,
         {5, 6, 7, 8}},
        {"of a column_major float3x2 constant",
         "float3x2 m : register(c0); float4 i : register(c4);",
         "return float4(m[i.y - 1], 0, 0);",
         {{1, 3, 5, 0}, {2, 4, 6, 0}, {}, {}, {1, 3, 0, 0}},
         {5, 6, 0, 0}},
        {"of a row_major constant",
         "row_major float4x4 m : register(c0); float4 i : register(c4);",
         "return m[i.y];",
         {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {1, 3, 0, 0}},
         {13, 14, 15, 16}},
        {"of a local",
         "float4 i : register(c0);",
         "float4x4 mat = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; return mat[i.x];",
         {{2, 0, 0, 0}},
         {8, 9, 10, 11}},
        {"of a row_major local",
         "float4 i : register(c0);",
         "row_major float4x4 mat = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; return mat[i.x];",
         {{3, 0, 0, 0}},
         {12, 13, 14, 15}},
        {"two rows of one column_major constant",
         "float4x4 m : register(c0); float4 i : register(c4);",
         "return m[i.x] + m[i.y] * 100;",
         columns,
         {1305, 1406, 1507, 1608}},
        {"a row of a column_major constant in an array",
         "float4x4 m[2] : register(c0); float4 i : register(c8);",
         "return m[i.x][i.y];",
         {{}, {}, {}, {}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}, {1, 2, 0, 0}},
         {9, 10, 11, 12}},
    });
}

// m[i][j] is the component at row i, column j, and v[i] component i of a
// vector (the documentation of matrix and vector indexing), the indices
// read at run time: every shape of matrix, as a constant of either packing,
// an element of an array of constants, a local and a parameter. The array
// holds 10 times the matrix in element 0 and the matrix in element 1.
TEST_F(HlslSemanticsTest, IndexingByAVariableReadsEveryShapeAndPacking) {
    std::deque<std::string> texts;
    std::vector<Case> cases;
    const auto text = [&](const std::string& value) {
        texts.push_back(value);
        return texts.back().c_str();
    };
    const std::string picks = "(m[i.x][i.y], m[i.z][i.w], m[i.x][i.w], 0)";
    for (int rows = 1; rows <= 4; ++rows) {
        for (int columns = 1; columns <= 4; ++columns) {
            const std::string type = matrixType(rows, columns);
            const Float4 expected{kMatrix[rows - 1][columns - 1], kMatrix[0][0], kMatrix[rows - 1][0], 0};
            const Float4 index{float(rows - 1), float(columns - 1), 0, 0};
            const std::string pick = "float4 r = float4" + picks + ";";
            std::vector<Float4> single = matrixRegisters(rows, columns, false);
            single.resize(4);
            single.push_back(index);
            std::vector<Float4> rowMajor = matrixRegisters(rows, columns, true);
            rowMajor.resize(4);
            rowMajor.push_back(index);
            std::vector<Float4> array = matrixRegisters(rows, columns, false);
            for (Float4& r : array) r = {r.x * 10, r.y * 10, r.z * 10, r.w * 10};
            std::vector<Float4> second = matrixRegisters(rows, columns, false);
            array.insert(array.end(), second.begin(), second.end());
            array.resize(8);
            array.push_back(index);
            array.push_back({1, 0, 0, 0});
            std::string arrayPicks = picks;
            for (std::string::size_type at; (at = arrayPicks.find("m[")) != std::string::npos;)
                arrayPicks.replace(at, 2, "a[e.x][");
            const std::string indices = "float4 i : register(c4);";
            cases.push_back({text(type + " column_major constant"), text(type + " m : register(c0);" + indices),
                             text(pick + " return r;"), single, expected});
            cases.push_back({text(type + " row_major constant"),
                             text("row_major " + type + " m : register(c0);" + indices), text(pick + " return r;"),
                             rowMajor, expected});
            cases.push_back({text(type + " local"), text(type + " g : register(c0);" + indices),
                             text(type + " m = g; m += 0;" + pick + " return r;"), single, expected});
            cases.push_back({text(type + " parameter"),
                             text(type + " g : register(c0);" + indices + "float4 f(" + type +
                                  " m, float4 i) { return float4" + picks + "; }"),
                             text("return f(g, i);"), single, expected});
            cases.push_back({text(type + " in an array of constants"),
                             text(type + " a[2] : register(c0); float4 i : register(c8); float4 e : register(c9);"),
                             text("float4 r = float4" + arrayPicks + "; return r;"), array, expected});
        }
    }
    check(cases);
}

// Tests on Windows show a component of a vector picked at run time, of an
// expression, a swizzle and a call as of a variable.
TEST_F(HlslSemanticsTest, VectorComponentsArePickedByAVariable) {
    const std::vector<Float4> values = {{1, 2, 3, 4}, {5, 6, 7, 8}, {2, 1, 0, 3}};
    const char* vectors = "float4 a : register(c0); float4 b : register(c1); float4 i : register(c2);";
    const std::string withCall = std::string(vectors) + " float4 foo() { return a; }";
    check({
        {"of a constant", vectors, "return a[i.x];", values, {3, 3, 3, 3}},
        {"of a sum", vectors, "return (a + b)[i.x];", values, {10, 10, 10, 10}},
        {"of a swizzle", vectors, "return a.wyxz[i.z];", values, {4, 4, 4, 4}},
        {"of a swizzle, another", vectors, "return a.wyxz[i.x];", values, {1, 1, 1, 1}},
        {"of a call", withCall.c_str(), "return foo()[i.y];", values, {2, 2, 2, 2}},
        {"of a local",
         vectors,
         "float4 color = float4(0.5, 0.4, 0.3, 0.2); color.g = color[i.x]; color.b = 0.8; return color;",
         values,
         {0.5f, 0.3f, 0.8f, 0.2f}},
        {"of a member of a constant struct",
         "struct S { float3 v; float w; }; S s : register(c0); float4 i : register(c2);",
         "return s.v[i.x] + s.w;",
         {{1, 2, 3, 4}, {10, 0, 0, 0}, {1, 0, 0, 0}},
         {12, 12, 12, 12}},
        {"of an element of a constant array",
         "float3 a[2] : register(c0); float4 i : register(c2);",
         "return a[i.x][i.y];",
         {{1, 2, 3, 0}, {4, 5, 6, 0}, {1, 2, 0, 0}},
         {6, 6, 6, 6}},
    });
}

// An inout argument passed through a temporary of the parameter's type (one
// of another type, or cast) is read into it before the call and written
// back after it. Tests on Windows show an int4 of (-2, 0, 1, -3000000)
// given for an inout float4 that adds 0.1 as (-1, 0, 1, -3000000).
TEST_F(HlslSemanticsTest, InoutArgumentsAreReadBeforeTheCall) {
    const char* add = "float4 f : register(c0); void func(inout float4 a) { a += 0.1; }";
    check({
        {"an int4 for an inout float4",
         add,
         "int4 x = f; func(x); return x;",
         {{-2, 0, 1, -3000000}},
         {-1, 0, 1, -3000000}},
        {"a float4 cast to an int4",
         add,
         "float4 x = f; func((int4)x); return x;",
         {{-2.5f, 0.5f, 1.5f, 7}},
         {-1, 0, 1, 7}},
        {"an int2 for an inout float2, beside a returned value",
         "float4 f : register(c0); float func(inout float2 a) { a *= 2.5; return a.x + a.y; }",
         "int2 x = f.xy; float r = func(x); return float4(x, r, 0);",
         {{3, -1, 0, 0}},
         {7, -2, 5, 0}},
    });
}

// cond ? a : b with a condition of several components picks each component
// by the condition's component there; the values have the condition's
// shape, or are scalars that fill it, and the result has the values' type.
// The cases are those tests on Windows record.
TEST_F(HlslSemanticsTest, SelectionsPickEachComponentByTheConditions) {
    const std::vector<Float4> pattern = {{1, 0, 0, 1}, {1, 2, 3, 4}, {5, 6, 7, 8}};
    check({
        {"float4 ? float4 : float4",
         "float4 x : register(c0); float4 y : register(c1); float4 z : register(c2);",
         "return x ? y : z;",
         {{0, 1, 0, -3}, {1, 2, 3, 4}, {5, 6, 7, 8}},
         {5, 2, 7, 4}},
        {"float4 ? float1x4 : float1x4, indexed",
         "float4 c : register(c0); float4 a : register(c1); float4 b : register(c2);",
         "float1x4 x = a, y = b; return (c ? x : y)[0];",
         pattern,
         {1, 6, 7, 4}},
        {"float4 ? float1x4 : float1x4 of static constants",
         "static float4 cond = {1, 0, 0, 1}; static float1x4 a = {1, 2, 3, 4}; static float1x4 b = {5, 6, 7, 8};",
         "return (cond ? a : b)[0];",
         {},
         {1, 6, 7, 4}},
        {"float1x4 ? float4 : float4, indexed",
         "static float1x4 cond = {1, 0, 0, 1}; static float4 a = {1, 2, 3, 4}; static float4 b = {5, 6, 7, 8};",
         "return (cond ? a : b)[0];",
         {},
         {1, 1, 1, 1}},
        {"float2x2 ? float2x2 : float2x2",
         "float2x2 c : register(c0); float2x2 a : register(c2); float2x2 b : register(c4);",
         "return float4(c ? a : b);",
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 3, 0, 0}, {2, 4, 0, 0}, {5, 7, 0, 0}, {6, 8, 0, 0}},
         {1, 6, 7, 4}},
        {"float2x2 ? float2x2 : float2x2 of static constants",
         "static float2x2 cond = {1, 0, 0, 1}; static float2x2 a = {1, 2, 3, 4}; static float2x2 b = {5, 6, 7, 8};",
         "return float4(cond ? a : b);",
         {},
         {1, 6, 7, 4}},
        {"float4 ? float1x1 : float1x1",
         "static float4 cond = {1, 0, 0, 1}; static float1x1 a = {2}; static float1x1 b = {3};",
         "return float4(cond ? a : b);",
         {},
         {2, 3, 3, 2}},
        {"float1x1 ? float4 : float4",
         "static float1x1 cond = {0}; static float4 a = {1, 2, 3, 4}; static float4 b = {5, 6, 7, 8};",
         "return float4(cond ? a : b);",
         {},
         {5, 6, 7, 8}},
        {"float4 ? float : float",
         "float4 c : register(c0); float4 a : register(c1); float4 b : register(c2);",
         "return float4(c ? a.x : b.x);",
         {{1, 0, 1, 0}, {1, 2, 3, 4}, {5, 6, 7, 8}},
         {1, 5, 1, 5}},
        {"a scalar condition",
         "float c : register(c0); float4 a : register(c1); float4 b : register(c2);",
         "return float4(c ? a : b);",
         pattern,
         {1, 2, 3, 4}},
        {"matrices, each operand evaluated once",
         "float2x2 c : register(c0);",
         "float f1 = 0, f2 = 0; float2x2 r = c ? (f1 += 1, float2x2(1, 1, 1, 1)) : (f2 += 1, float2x2(2, 2, 2, 2));"
         "return float4(r[0], f1, f2);",
         {{1, 0, 0, 0}, {0, 1, 0, 0}},
         {1, 2, 1, 1}},
    });
}

// frexp(x, out exp) writes its exponent as an out parameter does (the
// documentation of frexp), into whatever takes it: a float1, an int, an
// int2, a member, a function's out parameter. The values are not powers of
// two, where the era's split and GLSL's differ (FrexpSplitsAsTheErasCompiler-
// Splits): 12 is 0.75 * 2^4, 0.3 is 0.6 * 2^-1, -5 is -0.625 * 2^3.
TEST_F(HlslSemanticsTest, FrexpWritesItsExponentIntoAnyTarget) {
    const std::vector<Float4> values = {{12, 0.3f, -5, 3}};
    check({
        {"a float1",
         kRegisters,
         "float1 e; float1 m = frexp((float1)c[0].x, e); return float4(m, e, 0, 0);",
         values,
         {0.75f, 4, 0, 0},
         1e-6f},
        {"an int exponent",
         kRegisters,
         "int e; float m = frexp(c[0].z, e); return float4(m, e, 0, 0);",
         values,
         {-0.625f, 3, 0, 0},
         1e-6f},
        {"a float2 with an int2 exponent",
         kRegisters,
         "int2 e; float2 m = frexp(c[0].xy, e); return float4(m, e);",
         values,
         {0.75f, 0.6f, 4, -1},
         1e-6f},
        {"into a member of a struct",
         "float4 c : register(c0); struct S { float2 m; float2 e; };",
         "S s; s.m = frexp(c.xy, s.e); return float4(s.m, s.e);",
         values,
         {0.75f, 0.6f, 4, -1},
         1e-6f},
        {"through a function's out parameter",
         "float4 c : register(c0); void f(out float2 e, float2 v) { frexp(v, e); }",
         "float2 e; f(e, c.xy); return float4(e, 0, 0);",
         values,
         {4, -1, 0, 0}},
    });
}

// so is an array of float1x1.
TEST_F(HlslSemanticsTest, ArraysOfFloat1AreIndexedAsArrays) {
    const std::vector<Float4> values = {{3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}, {2, 1, 0, 0}};
    check({
        {"a constant array",
         "float1 u[3] : register(c0); float4 i : register(c3);",
         "return float4(u[0], u[2], u[i.x], u[i.y]);",
         values,
         {3, 5, 5, 4}},
        {"a static array",
         "static float1 u[3] = {1, 2, 3}; float4 i : register(c3);",
         "return float4(u[0], u[1], u[i.x], u[i.y]);",
         values,
         {1, 2, 3, 2}},
        {"an array of float1x1",
         "float1x1 u[3] : register(c0); float4 i : register(c3);",
         "float1x1 l = u[i.x]; return float4(l, u[i.y]._m00, determinant(u[0]), 0);",
         values,
         {5, 4, 3, 0}},
        {"a local array copied",
         "float4 i : register(c3);",
         "float1 a[2] = {5, 6}; float1 b[2]; b = a; b[1] += 1; return float4(b[0], b[1], a[i.y], 0);",
         values,
         {5, 7, 6, 0}},
    });
}

// A constant struct holding an array, read whole (cast, assigned, passed):
// its members in order, as tests on Windows show casts between structs and
// arrays of locals. Each element of the array starts a register.
TEST_F(HlslSemanticsTest, ConstantStructsHoldingArraysAreReadWhole) {
    const char* types = "struct A { float a[2]; float2 b; }; struct B { float2 a; float b[2]; }; A u : register(c0);";
    const std::vector<Float4> registers = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 4, 0, 0}};
    check({
        {"cast", types, "B y = (B)u; return float4(y.a, y.b[0], y.b[1]);", registers, {1, 2, 3, 4}},
        {"assigned", types, "A x = u; return float4(x.a[1], x.b, x.a[0]);", registers, {2, 3, 4, 1}},
        {"passed",
         "struct A { float a[2]; float2 b; }; A u : register(c0); float f(A p) { return p.a[0] + p.a[1] * p.b.y; }",
         "return f(u);",
         registers,
         {9, 9, 9, 9}},
        {"an array of them",
         "struct A { float a[2]; }; A u[2] : register(c0); float4 i : register(c4);",
         "A x = u[i.x]; return float4(x.a[0], x.a[1], 0, 0);",
         {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {1, 0, 0, 0}},
         {3, 4, 0, 0}},
    });
}

// The component-wise intrinsics take matrices of different shapes and work
// on the upper left part all of them have, the fewest rows by the fewest
// columns, a scalar spread over it; the vector intrinsics take a scalar or
// a float1 for a vector, spread over the other's size. Tests on Windows
// show these values.
TEST_F(HlslSemanticsTest, IntrinsicsTakeArgumentsOfDifferentShapes) {
    const char* a32 = "float3x2 a = {6, 5, 4, 3, 2, 1};";
    const char* a23 = "float2x3 a = {1, 2, 3, 4, 5, 6}; float3x2 b = {6, 5, 4, 3, 2, 1};";
    const std::string clampBody = std::string(a32) +
                                  "float2x3 b = {1, 2, 3, 4.2, 5.2, 6.2}; float3x4 c = 5.5;"
                                  "float2x2 r = clamp(a, b, c); return float4(r);",
                      lerpBody = std::string(a32) +
                                 "float2x3 b = {1, 2, 3, 4.2, 5.2, 6.2}; float3x4 c = 2.4;"
                                 "float2x2 r = lerp(a, b, c); return float4(r);",
                      powBody = std::string(a23) + "float2x2 r = pow(a, b); return float4(r);",
                      maxBody = std::string(a23) + "float2x2 r = max(a, b); return float4(r);",
                      ldexpBody = std::string(a23) + "float2x2 r = ldexp(a, b); return float4(r);";
    check({
        {"clamp(float3x2, float2x3, float3x4)", "", clampBody.c_str(), {}, {5.5f, 5, 4.2f, 5.2f}, 1e-6f},
        {"lerp(float3x2, float2x3, float3x4)", "", lerpBody.c_str(), {}, {-6, -2.2f, 4.48f, 8.28f}, 2e-6f},
        {"pow(float2x3, float3x2)", "", powBody.c_str(), {}, {1, 32, 256, 125}, 1e-4f},
        {"max(float2x3, float3x2)", "", maxBody.c_str(), {}, {6, 5, 4, 5}},
        {"ldexp(float2x3, float3x2)", "", ldexpBody.c_str(), {}, {64, 64, 64, 40}},
        {"step(float3x2, float2x3)",
         "",
         "float3x2 a = {8, 0, 0, 8, 8, 8}; float2x3 b = {0, 8, 0, 8, 0, 0}; return float4(step(a, b));",
         {},
         {0, 1, 1, 0}},
        {"smoothstep(float2x3, float3x2, float4x2)",
         "",
         "float2x3 a = {1, 1, 1, 1, 1, 1}; float3x2 b = {2, 2, 2, 2, 2, 2};"
         "float4x2 x = {1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8}; float2x2 r = smoothstep(a, b, x); return r;",
         {},
         {0.028f, 0.104f, 0.216f, 0.352f},
         1e-6f},
        {"smoothstep(float4x1, float, float3x1)",
         "",
         "float4x1 a = {0, 0, 0, 0}; float b = 1; float3x1 x = {0.5, 0.5, 0.5};"
         "float3x1 r = smoothstep(a, b, x); return float4(r, 0);",
         {},
         {0.5f, 0.5f, 0.5f, 0}},
        {"smoothstep(float4x1, float2x2, float3x1)",
         "",
         "float4x1 a = {0, 0, 0, 0}; float2x2 b = {1, 1, 1, 1}; float3x1 x = {0.5, 0.5, 0.5};"
         "float2x1 r = smoothstep(a, b, x); return float4(r, r);",
         {},
         {0.5f, 0.5f, 0.5f, 0.5f}},
        {"normalize of a float1 and a float",
         kRegisters,
         "float1 x = c[0].x; return float4(normalize(x), normalize(c[0].y), 0, 0);",
         {{2, -3, 0, 0}},
         {1, -1, 0, 0}},
        {"reflect(float, float4)",
         kRegisters,
         "float i = c[0].x; return reflect(i, c[1]);",
         {{0.5f, 0, 0, 0}, {0.6f, 0.4f, -0.3f, 1}},
         {-0.52f, -0.18f, 1.01f, -1.2f},
         2e-6f},
        {"reflect(float4, float)",
         kRegisters,
         "float n = c[1].x; return reflect(c[0], n);",
         {{0.5f, -0.1f, 0.2f, 0.3f}, {0.6f, 0, 0, 0}},
         {-0.148f, -0.748f, -0.448f, -0.348f},
         2e-6f},
        {"reflect(float, float)",
         kRegisters,
         "float i = c[0].x; float n = c[1].x; return reflect(i, n);",
         {{0.5f, 0, 0, 0}, {0.6f, 0, 0, 0}},
         {0.14f, 0.14f, 0.14f, 0.14f},
         1e-6f},
        {"reflect(float3, float2)",
         kRegisters,
         "float3 i = c[0].xyz; float2 n = c[1].xy; return float4(reflect(i, n), 0, 0);",
         {{0.5f, -0.1f, 0.2f, 0}, {0.6f, 0.4f, 0, 0}},
         {0.188f, -0.308f, 0, 0},
         1e-6f},
        {"refract(float1, float1, float)",
         kRegisters,
         "float1 r = c[0].x; float1 n = c[1].x; return float4(refract(r, n, c[2].x), 0, 0, 0);",
         {{0.5f, -0.1f, 0.2f, 0.3f}, {0.6f, 0.4f, -0.3f, 1}, {0.2f, 0, 0, 0}},
         {-0.524978f, 0, 0, 0},
         2e-6f},
        {"refract(float4, float, float)",
         kRegisters,
         "return refract(c[0], c[1].x, c[2].x);",
         {{0.5f, -0.1f, 0.2f, 0.3f}, {0.6f, 0.4f, -0.3f, 1}, {0.2f, 0, 0, 0}},
         {-0.5562381f, -0.6762381f, -0.6162381f, -0.5962381f},
         2e-6f},
        {"refract with a float4 index of refraction",
         kRegisters,
         "return refract(c[0], c[1], c[2]);",
         {{0.5f, -0.1f, 0.2f, 0.3f}, {0.6f, 0.4f, -0.3f, 1}, {0.2f, 0.3f, 0.4f, 0.5f}},
         {-0.550931f, -0.453954f, 0.3654653f, -1.0248856f},
         2e-6f},
    });
}

// An array's size is a constant expression, of a float as well. Tests on
// Windows show these arrays.
TEST_F(HlslSemanticsTest, ArraysAreSizedByConstantExpressions) {
    check({
        {"arithmetic",
         "static const float4 a[(2 + 1) * 2] = {11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34,"
         "41, 42, 43, 44, 51, 52, 53, 54, 61, 62, 63, 64};",
         "return a[1];",
         {},
         {21, 22, 23, 24}},
        {"a static const",
         "static const int size = 8; static const float a[size] = {1, 2, 3, 4, 5, 6, 7, 8};",
         "return float4(a[1], a[2], a[5], a[0]);",
         {},
         {2, 3, 6, 1}},
        {"an element of a static const array of floats",
         "static const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8}; static const int i = 2;"
         "static const float b[a[i]] = {1, 2, 3};",
         "return float4(a[1], b[2], a[5], a[0]);",
         {},
         {2, 3, 6, 1}},
        {"a float literal, a const local and true",
         "",
         "const int dim = 4; float a[2 * 2] = {0.1, 0.2, 0.3, 0.4}; float b[4.1] = a; float c[dim] = b;"
         "float d[true] = {c[0]}; float e[65536]; return float4(d[0], c[0], c[1], c[3]);",
         {},
         {0.1f, 0.1f, 0.2f, 0.4f},
         1e-6f},
    });
}

// A cast of a variable as the target of '=' or as an out argument converts
// what is written through the cast's type into the variable: (int4)p = v
// is p = (float4)(int4)v. Tests on Windows show (-1.9, -1, 2.9, 4) written
// through int4 as (-1, -1, 2, 4); the out arguments of modf, frexp and
// sincos are written so too.
TEST_F(HlslSemanticsTest, ACastOfAVariableIsWrittenThrough) {
    const std::vector<Float4> f = {{-1.9f, -1, 2.9f, 4}};
    const char* func = "float4 f : register(c0); void func(out float4 o) { o = f; }";
    check({
        {"(int4)p = v", "float4 f : register(c0);", "float4 p = 0; (int4)p = f; return p;", f, {-1, -1, 2, 4}},
        {"(int2)p.xy = v", "float4 f : register(c0);", "float4 p = 9; (int2)p.zx = f.xz; return p;", f, {2, 9, -1, 9}},
        {"an out argument cast to int4", func, "float4 x; func((int4)x); return x;", f, {-1, -1, 2, 4}},
        {"an int4 out argument cast to float4", func, "int4 x; func((float4)x); return x;", f, {-1, -1, 2, 4}},
        {"modf's whole part cast to int",
         "float4 f : register(c0);",
         "float w; float r = modf(f.z, (int)w); return float4(w, r, 0, 0);",
         f,
         {2, 0.9f, 0, 0},
         1e-6f},
        {"frexp's exponent cast to int",
         "float4 f : register(c0);",
         "float e; float m = frexp(f.z, (int)e); return float4(e, m, 0, 0);",
         f,
         {2, 0.725f, 0, 0},
         1e-6f},
        {"frexp's exponents cast to int2",
         "float4 f : register(c0);",
         "float2 e; float2 m = frexp(f.zw, (int2)e); return float4(e, m);",
         f,
         {2, 2, 0.725f, 1},
         1e-6f},
        {"sincos's sine and cosine cast to int",
         "float4 f : register(c0);",
         "float s = 5, c = 5; sincos(f.y * 3.14159265, (int)s, (int)c); return float4(s, c, 0, 0);",
         f,
         {0, -1, 0, 0}},
    });
}

// single, precise and export are names where a name stands and modifiers
// where a modifier does; unsigned int is uint and 3lu an unsigned literal.
// Tests on Windows show each of these compile and read these values.
TEST_F(HlslSemanticsTest, WordsThatAreNamesAndModifiers) {
    const std::vector<Float4> values = {{1, 2, 3, 4}};
    check({
        {"a cbuffer modified by single holding a constant named single",
         "single cbuffer cb { float4 single; };",
         "return single;",
         values,
         {1, 2, 3, 4}},
        {"a typedef named single", "typedef float4 single; single var;", "return var;", values, {1, 2, 3, 4}},
        {"precise as a name and a modifier",
         "float4 precise; precise float4 var;",
         "return precise;",
         values,
         {1, 2, 3, 4}},
        {"export on a function",
         "float4 c[8] : register(c0); export float twice(float x) { return 2 * x; }",
         "return twice(c[0].z);",
         values,
         {6, 6, 6, 6}},
        {"unsigned int",
         kRegisters,
         "unsigned int u = (unsigned int)c[0].w; return u + 0.5;",
         {{0, 0, 0, 7.9f}},
         {7.5f, 7.5f, 7.5f, 7.5f}},
        {"literals of an unsigned type pick the uint overload",
         "float func(int a) { return 1; } float func(uint a) { return 2; }",
         "int a = 3; uint b = 3l; return float4(func(a), func(b), func(3u), func(3lu));",
         {},
         {1, 2, 2, 2}},
    });
}

// Tests on Windows show these overloads picked: a float argument taken as
// a float2 before a double (a scalar spread over a vector of its own type
// is the better conversion), and a vector passed for a scalar of its own
// type before one of another. A function of the shader's named as an
// intrinsic is called wherever it takes the arguments, even where the
// intrinsic takes them as they are; the intrinsic where it does not.
TEST_F(HlslSemanticsTest, OverloadsPickTheConversionTheErasCompilerPicks) {
    check({
        {"func(float2) or func(double)",
         "float4 func(float2 x) { return 2; } float4 func(double x) { return 1; }",
         "return func(float(0));",
         {},
         {2, 2, 2, 2}},
        {"func(int) or func(uint), given vectors",
         "float func(int a) { return 0.1; } float func(uint a) { return 0.2; }",
         "int i = 1; uint u = 1; return float4(func(i), func(u), func(int2(1, 1)), func(uint2(1, 1)));",
         {},
         {0.1f, 0.2f, 0.1f, 0.2f},
         1e-6f},
        {"func(int) or func(uint), given literals with suffixes",
         "float func(int a) { return 1; } float func(uint a) { return 2; }",
         "int a = 3; uint b = 3l; return float4(func(a), func(b), func(3u), func(3lu));",
         {},
         {1, 2, 2, 2}},
        {"a max(float2, float2) of the shader's",
         "float2 max(float2 a, float2 b) { return a + b; }",
         "return float4(max(0.1, 0.2), max(float2(0.1, 0.2), float2(0.3, 0.4)));",
         {},
         {0.3f, 0.3f, 0.4f, 0.6f},
         1e-6f},
        {"a max(float2, float3) of the shader's",
         "float2 max(float2 a, float3 b) { return a + b.xy; }",
         "return float4(max(0.1, 0.2), max(float2(0.1, 0.2), float2(0.3, 0.4)));",
         {},
         {0.3f, 0.3f, 0.3f, 0.4f},
         1e-6f},
    });
}

// Tests on Windows show these switches compile and pick these cases: one
// whose every case returns returns, a case of a float constant is the whole
// number it holds, and `if (true) break;` ends a case.
TEST_F(HlslSemanticsTest, SwitchesPickTheirCases) {
    const char* returns = "switch (v.x) { case 0: return 3; case 1: return 4; default: return 5; }";
    const char* floats =
        "float4 c = {1, 2, 3, 4};"
        "switch (v.x) { case 2.1f: c += 0.1f; break; case 0.9f: c += 0.2f; break; } return c;";
    const char* constantBreak =
        "float4 c = {1, 2, 3, 4};"
        "switch (v.x) { case 2: c += 0.1f; if (true) break; c = 9;"
        "case 1: if (false) break; c += 0.2f; break; default: case 0: break; } return c;";
    check({
        {"every case returns, 3 to the default", "uint4 v;", returns, {{3, 0, 0, 0}}, {5, 5, 5, 5}},
        {"every case returns, 1", "uint4 v;", returns, {{1, 0, 0, 0}}, {4, 4, 4, 4}},
        {"case 2.1f takes 2", "uint4 v;", floats, {{2, 0, 0, 0}}, {1.1f, 2.1f, 3.1f, 4.1f}, 1e-6f},
        {"case 0.9f does not take 1", "uint4 v;", floats, {{1, 0, 0, 0}}, {1, 2, 3, 4}},
        {"if (true) break ends a case", "uint4 v;", constantBreak, {{2, 0, 0, 0}}, {1.1f, 2.1f, 3.1f, 4.1f}, 1e-6f},
        {"if (false) break does not", "uint4 v;", constantBreak, {{1, 0, 0, 0}}, {1.2f, 2.2f, 3.2f, 4.2f}, 1e-6f},
    });
}

// A static is initialised once and keeps its value between calls of its
// function (HLSL's documentation of variable declarations says so); one
// without an initializer, global, const or local, starts at zero. Tests on
// Windows show static float b and static const float c read 0 and a static
// struct read zero.
TEST_F(HlslSemanticsTest, StaticsStartAtZeroAndKeepTheirValues) {
    const char* counters =
        "float count() { static float n; n += 1; return n; }"
        "float add(float x) { static float total = 10; total += x; return total; }"
        "float4 c[8] : register(c0);";
    check({
        {"static locals between calls",
         counters,
         "float a = count(); float b = count(); float x = add(c[0].x); return float4(a, b, x, add(c[0].y));",
         {{1.5f, 2, 0, 0}},
         {1, 2, 11.5f, 13.5f}},
        {"static globals without initializers",
         "float six() { return 0.6; } static float a = six() + 0.2; static float b; static const float c;",
         "return float4(a, b, c, 0);",
         {},
         {0.8f, 0, 0, 0},
         1e-6f},
        {"a static struct without an initializer",
         "static struct { float4 x; float3 y; } s;",
         "return float4(1, 2, 3, 4) + s.x + s.y.z;",
         {},
         {1, 2, 3, 4}},
    });
}

// [unroll(n)] writes out n iterations whatever the loop's own count, and an
// unrolled loop has no count register to hold it to 255. Tests on Windows
// show these values.
TEST_F(HlslSemanticsTest, UnrolledLoopsRunTheirCount) {
    check({
        {"[unroll(4)] of eight",
         "",
         "int i; [unroll(4)] for (i = 0; i < 8; ++i); return float4(i, 0, 0, 0);",
         {},
         {4, 0, 0, 0}},
        {"[unroll(1337)] of 1337",
         "",
         "int i; [unroll(1337)] for (i = 0; i < 1337; ++i); return float4(i, 0, 0, 0);",
         {},
         {1337, 0, 0, 0}},
        {"[unroll] in a branch",
         "float a : register(c0);",
         "int i; if (a > 0) { [unroll] for (i = 0; i < 10; ++i); return float4(i, a, 2, 3); } return float4(0, a, 3, "
         "4);",
         {{1, 0, 0, 0}},
         {10, 1, 2, 3}},
    });
}

// Shader models 2 and 3 split x into m * 2^e with e = ceil(log2(|x|)). Tests
// on Windows show these values in ps_3_0: m keeps the sign of x, 0, -0 and the
// subnormal 1e-38 give (0, 0), an infinity or a NaN gives NaN for both parts;
// frexp(true) writes an exponent of 0, so a power of two has m = 1; an int or
// a bool argument is split as a float.
TEST_F(HlslSemanticsTest, FrexpSplitsAsTheErasCompilerSplits) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, exponent, mantissa;
    } splits[] = {
        {3.1415927f, 2, 0.785398185f},
        {-3.1415927f, 2, -0.785398185f},
        {7604.123f, 13, 0.92823765f},
        {0.00001234f, -16, 0.8087142f},
        {0, 0, 0},
        {-0.0f, 0, 0},
        {1e-38f, 0, 0},
        {infinity, notANumber, notANumber},
        {-infinity, notANumber, notANumber},
        {notANumber, notANumber, notANumber},
    };
    std::vector<Case> cases;
    std::vector<std::string> names;
    for (const auto& split : splits) names.push_back("frexp(" + std::to_string(split.x) + ")");
    for (size_t i = 0; i < names.size(); ++i)
        cases.push_back({names[i].c_str(),
                         "float4 f : register(c0);",
                         "float e; float m = frexp(f.x, e); return float4(e, m, 0, 0);",
                         {{splits[i].x, 0, 0, 0}},
                         {splits[i].exponent, splits[i].mantissa, 0, 0},
                         1e-6f});
    cases.push_back({"each component of a vector",
                     "float4 f : register(c0);",
                     "float4 e; float4 m = frexp(f, e); return float4(e.xy, m.zw);",
                     {{7604.123f, -infinity, -3.1415927f, 0}},
                     {13, notANumber, -0.785398185f, 0},
                     1e-6f});
    cases.push_back({"each row of a matrix",
                     "float4 f : register(c0);",
                     "float2x2 e; float2x2 m = frexp(float2x2(f), e); return float4(e[0], m[1]);",
                     {{3.1415927f, -infinity, 0.00001234f, 7604.123f}},
                     {2, notANumber, 0.8087142f, 0.92823765f},
                     1e-6f});
    cases.push_back({"in ps_2_0",
                     "float4 f : register(c0);",
                     "float2 e; float2 m = frexp(f.xy, e); return float4(e, m);",
                     {{-3.1415927f, 1e-38f, 0, 0}},
                     {2, 0, -0.785398185f, 0},
                     1e-6f,
                     0,
                     "ps_2_0"});
    cases.push_back(
        {"an int", "", "int arg = 7604; int e; int m = frexp(arg, e); return float4(e, m, 0, 0);", {}, {13, 0, 0, 0}});
    cases.push_back({"a bool",
                     "",
                     "bool arg = true; bool e; bool m = frexp(arg, e); return float4(e, m, 0, 0);",
                     {},
                     {0, 1, 0, 0}});
    check(cases);
}

// a * b of two matrices multiplies each component by its own; mul() is the
// product of matrices (the HLSL documentation of the operators and of mul).
// The matrix holds the rows (-7, 2) and (3, 4).
TEST_F(HlslSemanticsTest, MatricesMultipliedByStarMultiplyByComponent) {
    const char* matrix = "float2x2 a : register(c0);";
    const std::vector<Float4> columns = {{-7, 3, 0, 0}, {2, 4, 0, 0}};
    check({
        {"a * a", matrix, "float2x2 b = a * a; return float4(b[0], b[1]);", columns, {49, 4, 9, 16}},
        {"b *= a", matrix, "float2x2 b = a; b *= a; return float4(b[0], b[1]);", columns, {49, 4, 9, 16}},
        {"two float2x3",
         "float2x3 m : register(c0);",
         "float2x3 b = m * m; return float4(b[0], b[1].x);",
         {{1, 4, 0, 0}, {2, 5, 0, 0}, {3, 6, 0, 0}},
         {1, 4, 9, 16}},
        {"a float3x3 by a float2x2, on the part both have",
         matrix,
         "float3x3 m = float3x3(1, 2, 3, 4, 5, 6, 7, 8, 9); float2x2 b = m * a; return float4(b[0], b[1]);",
         columns,
         {-7, 4, 12, 20}},
    });
}

// mul() of two matrices is their product (the documentation of mul), also
// of two column_major constants, whose columns lie in the registers: a holds
// the rows (-7, 2) and (3, 4), b the rows (1, 2) and (0, -1).
TEST_F(HlslSemanticsTest, MulOfTwoConstantMatricesIsTheirProduct) {
    const char* matrices = "float2x2 a : register(c0); float2x2 b : register(c2); row_major float2x2 r : register(c4);";
    const std::vector<Float4> registers = {{-7, 3, 0, 0}, {2, 4, 0, 0}, {1, 0, 0, 0},
                                           {2, -1, 0, 0}, {1, 2, 0, 0}, {0, -1, 0, 0}};
    check({
        {"its rows", matrices, "float2x2 m = mul(a, b); return float4(m[0], m[1]);", registers, {-7, -16, 3, 2}},
        {"a row picked", matrices, "return mul(a, b)[1].xyxy;", registers, {3, 2, 3, 2}},
        {"of one by itself",
         matrices,
         "float2x2 m = mul(a, a); return float4(m[0], m[1]);",
         registers,
         {55, -6, -9, 22}},
        {"by a row_major one",
         matrices,
         "float2x2 m = mul(a, r); return float4(m[0], m[1]);",
         registers,
         {-7, -16, 3, 2}},
        {"then scaled",
         matrices,
         "float2x2 m = mul(a, b) * 2; return float4(m[0], m[1]);",
         registers,
         {-14, -32, 6, 4}},
        {"one component changed",
         matrices,
         "float2x2 m = mul(a, b); m[0].x += 1; return float4(m[0], m[1]);",
         registers,
         {-6, -16, 3, 2}},
    });
}

// Integers are floats in shader models 2 and 3; an int matrix computes as
// the float matrix of its components does, truncated where it is assigned
// (the rules of IntegersComputeAsFloatsAtRunTime).
TEST_F(HlslSemanticsTest, IntegerMatricesComputeAsFloatMatrices) {
    const char* matrix = "float4 f : register(c0);";
    const std::vector<Float4> values = {{-7.5f, 2, 3, 4.9f}};
    check({
        {"assigned from floats", matrix, "int2x2 a = float2x2(f); return float4(a[0], a[1]);", values, {-7, 2, 3, 4}},
        {"a constant", "", "int2x2 a = 3; return float4(a[0], a[1]);", {}, {3, 3, 3, 3}},
        {"divided",
         matrix,
         "int2x2 a = float2x2(f); int2x2 b = a / 2; return float4(b[0], b[1]);",
         values,
         {-3, 1, 1, 2}},
        {"% and negated",
         matrix,
         "int2x2 a = float2x2(f); int2x2 b = a % 3 + -a; return float4(b[0], b[1]);",
         values,
         {6, 0, -3, -3}},
        {"multiplied by component",
         matrix,
         "int2x2 a = float2x2(f); int2x2 b = a * a; return float4(b[0], b[1]);",
         values,
         {49, 4, 9, 16}},
        {"incremented", matrix, "int2x2 a = float2x2(f); a++; return float4(a[0], a[1]);", values, {-6, 3, 4, 5}},
        {"abs and max",
         matrix,
         "int2x2 a = float2x2(f); return float4(abs(a)[0], max(a, 0)[1]);",
         values,
         {7, 2, 3, 4}},
        {"under a selection",
         matrix,
         "int2x2 c = int2x2(0, 1, 1, 0); int2x2 a = float2x2(f); float2x2 r = c ? a : -1; return float4(r[0], r[1]);",
         values,
         {-1, 2, 3, -1}},
    });
}

// The documentation of HLSL's operators: the comparisons work per
// component on matrices as on vectors, each giving a bool of the operands'
// shape, and a bool is 1 or 0 as a float. m holds the rows (3, -2), (0.5, 0).
TEST_F(HlslSemanticsTest, MatricesCompareByComponent) {
    const char* matrix = "float4 f : register(c0);";
    const std::vector<Float4> values = {{3, -2, 0.5f, 0}};
    const std::string m = "float2x2 m = float2x2(f); ";
    const std::string rows = "return float4(r[0], r[1]);";
    std::deque<std::string> texts;
    const auto body = [&](const std::string& text) {
        texts.push_back(m + text + " " + rows);
        return texts.back().c_str();
    };
    check({
        {"==", matrix, body("float2x2 r = m == float2x2(3, 0, 0.5, 1);"), values, {1, 0, 1, 0}},
        {"!=", matrix, body("float2x2 r = m != float2x2(3, 0, 0.5, 1);"), values, {0, 1, 0, 1}},
        {"> 0", matrix, body("float2x2 r = m > 0;"), values, {1, 0, 1, 0}},
        {"<= 0.5", matrix, body("float2x2 r = m <= 0.5;"), values, {0, 1, 1, 1}},
        {"< and >= of two matrices",
         matrix,
         body("float2x2 n = float2x2(f.yxwz); float2x2 r = (m < n) + (m >= n) * 10;"),
         values,
         {10, 1, 10, 1}},
        {"kept in a bool2x2", matrix, body("bool2x2 b = m > 0; float2x2 r = b;"), values, {1, 0, 1, 0}},
        {"under a selection", matrix, body("float2x2 r = (m > 0) ? m : -1;"), values, {3, -1, 0.5f, -1}},
        {"any and all",
         matrix,
         body("float2x2 r = float2x2(any(m > 2), all(m > -3), any(m > 3), all(m > 0));"),
         values,
         {1, 1, 0, 0}},
        {"of a float3x2",
         matrix,
         "float3x2 m = float3x2(f, 7, 8); float3x2 r = m >= 0.5; return float4(r[0] + r[1] * 10, r[2]);",
         values,
         {11, 0, 1, 1}},
        {"of constants",
         "",
         "float2x2 r = float2x2(1, 2, 3, 4) == float2x2(1, 0, 3, 0); return float4(r[0], r[1]);",
         {},
         {1, 0, 1, 0}},
        {"a bool2x2 built of components",
         matrix,
         body("bool2x2 b = bool2x2(f > 0); float2x2 r = b;"),
         values,
         {1, 0, 1, 0}},
        {"a bool2x2 picked by a variable",
         "float4 f : register(c0); float4 i : register(c1);",
         "float2x2 m = float2x2(f); bool2x2 b = m > 0; return float4(b[i.x], b[i.y]);",
         {{3, -2, 0.5f, 0}, {1, 0, 0, 0}},
         {1, 0, 1, 0}},
        {"! of a bool2x2, through a function",
         "float4 f : register(c0); bool2x2 inverse(bool2x2 b) { return !b; }",
         "bool2x2 r = inverse(float2x2(f) > 0); return float4(r[0], r[1]);",
         values,
         {0, 1, 0, 1}},
        {"a static bool2x2 written in a loop",
         "float4 f : register(c0); static bool2x2 s = {1, 0, 0, 1};",
         "bool2x2 b = s; for (int k = 0; k < 2; ++k) b[k] = b[k] && (f.xy > 0); return float4(b[0], b[1]);",
         values,
         {1, 0, 0, 0}},
    });
}

// The documentation of HLSL's operators: && and || work per component on
// bool matrices as on vectors, and public test annotations record -b of a
// bool typed int (int2 of a bool2): -true is -1. m holds the rows (3, -2),
// (0.5, 0).
TEST_F(HlslSemanticsTest, LogicalOperatorsOfBoolMatricesAndMinusOfABool) {
    const char* matrix = "float4 f : register(c0);";
    const std::vector<Float4> values = {{3, -2, 0.5f, 0}};
    check({
        {"&& of two bool2x2",
         matrix,
         "float2x2 m = float2x2(f); bool2x2 r = (m > 0) && (m < 1); return float4(r[0], r[1]);",
         values,
         {0, 0, 1, 0}},
        {"|| of two bool2x2",
         matrix,
         "float2x2 m = float2x2(f); bool2x2 r = (m > 0) || (m < 0); return float4(r[0], r[1]);",
         values,
         {1, 1, 1, 0}},
        {"&& of a call, which both sides are taken of",
         "float4 f : register(c0); bool2x2 below(float2x2 x) { return x < 1; }",
         "float2x2 m = float2x2(f); bool2x2 r = (m > 0) && below(m); return float4(r[0], r[1]);",
         values,
         {0, 0, 1, 0}},
        {"|| of a bool3x2",
         matrix,
         "float3x2 m = float3x2(f, 7, 8); bool3x2 r = (m > 2) || (m == 0); return float4(r[0] + r[1] * 10, r[2]);",
         values,
         {1, 10, 1, 1}},
        {"- of a bool and of a bool2",
         matrix,
         "bool b = f.x > 0, c = f.y > 0; bool2 v = f.xy > 0; return float4(-v, -b, -c);",
         values,
         {-1, 0, -1, 0}},
        {"- of a bool in arithmetic",
         matrix,
         "bool b = f.x > 0; return float4(-b + 0.5, -b * 2, 0, 1);",
         values,
         {-0.5f, -2, 0, 1}},
    });
}

// x op= y is x = x op y: the operands promote as they do for op (an int by
// a float is a float), and the result converts back to x's type, which
// truncates it (the language's rule for its operators and conversions).
// c0 holds (5, 2, 1, 0).
TEST_F(HlslSemanticsTest, CompoundAssignmentsComputeInThePromotedType) {
    const std::vector<Float4> values = {{5, 2, 1, 0}};
    check({
        {"an int by a float",
         kRegisters,
         "int a = c[0].x, b = a, d = a, e = a; a *= 1.5; b /= 0.5; d -= 0.5; e += 0.75; return float4(a, b, d, e);",
         values,
         {7, 10, 4, 5}},
        {"an int2, an element picked by a variable, a uint",
         kRegisters,
         "int2 v = c[0].xy; v *= 1.5; int a[2] = {5, 5}; a[c[0].z] /= 0.5; uint u = c[0].x; u -= 0.5;"
         "return float4(v, a[1], u);",
         values,
         {7, 3, 10, 4}},
        {"a member, a member's component, components by %",
         "float4 c[8] : register(c0); struct S { int k; int2 m; };",
         "S s; s.k = c[0].x; s.m = c[0].xy; s.k += 0.75; s.m.y *= 2.5; int4 w = c[0]; w.zx %= 2.5;"
         "return float4(s.k, s.m.y, w.x, w.z);",
         values,
         {5, 5, 0, 1}},
        {"the value of the assignment, an int2x2",
         kRegisters,
         "int a = c[0].x; float r = (a *= 1.5); int2x2 m = int2x2(1, 2, 3, 4); m *= 0.5;"
         "return float4(a, r, m[0][1], m[1][1]);",
         values,
         {7, 7, 1, 2}},
        {"a float target, an int by an int",
         kRegisters,
         "float f = c[0].x; f *= 1.5; int a = c[0].x; a *= 2; a += c[0].y; return float4(f, a, 0, 0);",
         values,
         {7.5f, 12, 0, 0}},
    });
}
