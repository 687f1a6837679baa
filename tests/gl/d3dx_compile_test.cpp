// The compiler on the shaders of tests/shaders: the Direct3D 9 idioms that
// authors wrote, faults reported at the author's lines, profiles and flags,
// include handlers, macros, and a compiler crash that stays a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "d3dx_test_support.h"

namespace {

bool hasSampler(const GlslShader& glsl, int unit, int dimension) {
    for (const GlslSampler& sampler : glsl.samplers)
        if (sampler.unit == unit && sampler.dimension == dimension) return true;
    return false;
}

bool hasInput(const GlslShader& glsl, const std::string& semantic, const std::string& type) {
    for (const GlslInput& input : glsl.inputs)
        if (input.semantic == semantic && input.type == type) return true;
    return false;
}

bool reads(const GlslShader& glsl, const std::string& text) { return glsl.source.find(text) != std::string::npos; }

struct IdiomCase {
    const char* file;
    const char* entry;
    const char* profile;
    std::function<void(const GlslShader&)> check;
};

TEST(D3DXCompile, DirectX9IdiomsCompileToWhatTheDeviceFeeds) {
    InShaderDirectory here;
    const IdiomCase cases[] = {
        {"effect_file.fx", "ps_main", "ps_3_0",
         [](const GlslShader& glsl) {
             EXPECT_TRUE(hasSampler(glsl, 1, 2));
             EXPECT_EQ(glsl.samplers.size(), 1u);                         // the texture declaration is gone
             EXPECT_TRUE(reads(glsl, glsl.constantArrayName + "[0].x"));  // Time : register(c0)
             EXPECT_TRUE(reads(glsl, glsl.constantArrayName + "[1]"));    // Tint, lowest free
         }},
        {"era_idioms.fx", "ps_main", "ps_3_0",
         [](const GlslShader& glsl) {
             EXPECT_TRUE(hasSampler(glsl, 0, 2));
             EXPECT_TRUE(hasSampler(glsl, 2, 3));                   // untyped, read with tex3D
             EXPECT_TRUE(reads(glsl, "floor(tovu_FragCoord.xy)"));  // VPOS, the pixel's own position
             EXPECT_TRUE(hasInput(glsl, "TEXCOORD0", "vec2"));
             EXPECT_FALSE(glsl.outputName.empty());
         }},
        {"mixed_constants.fx", "ps_main", "ps_3_0",
         [](const GlslShader& glsl) {
             // Time c0, Far c2 explicit; Colour c1 and Transform c3..c6 in
             // the free ones; the ints and bools nowhere in the array.
             EXPECT_EQ(glsl.constantRegisterCount, 7);
             for (const char* reg : {"[0].x", "[1]", "[2]", "[3]", "[6]"})
                 EXPECT_TRUE(reads(glsl, glsl.constantArrayName + reg)) << reg;
         }},
        {"includes.fx", "ps_main", "ps_3_0",
         [](const GlslShader& glsl) { EXPECT_TRUE(hasInput(glsl, "TEXCOORD0", "vec2")); }},
        {"texture_shader.fx", "ts_position", "tx_1_0",
         [](const GlslShader& glsl) {
             // Computed by the fill from the texel it draws, not fed.
             EXPECT_TRUE(glsl.inputs.empty());
             EXPECT_TRUE(reads(glsl, "vec3 tovu_in_POSITION;"));
             EXPECT_TRUE(reads(glsl, "vec3 tovu_in_PSIZE;"));
         }},
    };
    for (const IdiomCase& c : cases) {
        SCOPED_TRACE(c.file);
        Compiled compiled = compileFile(c.file, c.entry, c.profile);
        ASSERT_EQ(compiled.hr, D3D_OK) << compiled.messages;
        EXPECT_FALSE(compiled.hasMessages) << compiled.messages;  // not even a warning
        c.check(glslOf(compiled));
    }
}

TEST(D3DXCompile, FaultsAreReportedAtTheAuthorsLineInTheFileThatHoldsThem) {
    InShaderDirectory here;
    const struct {
        const char* file;
        const char* firstLine;
    } cases[] = {
        {"broken_syntax.fx",
         "broken_syntax.fx(6,5): error X3000: syntax error: unexpected token 'return'; expected ';' after '2.0' (line "
         "5)"},
        {"broken_include.fx", "lib/broken.fxh(3,31): error X3004: undeclared identifier 'undeclaredScale'"},
        {"broken_effect.fx", "broken_effect.fx(9,27): error X3004: undeclared identifier 'missing'"},
    };
    for (const auto& c : cases) {
        Compiled compiled = compileFile(c.file, "ps_main", "ps_3_0");
        EXPECT_NE(compiled.hr, D3D_OK) << c.file;
        EXPECT_TRUE(compiled.code.empty()) << c.file;
        ASSERT_TRUE(compiled.messagesTerminated) << c.file;
        EXPECT_EQ(firstLine(compiled.messages), c.firstLine);
    }
}

TEST(D3DXCompile, ProfilesAndFlags) {
    InShaderDirectory here;
    const DWORD documented = 0x1F7FF;  // bits 0-10 and 12-16
    const struct {
        const char* profile;
        DWORD flags;
        bool ok;
        const char* message;
    } cases[] = {
        {"ps_3_0", kProgramFlags, true, ""},
        {"ps_2_0", 0, true, ""},
        // A texture shader samples nothing.
        {"tx_1_0", 0, false, "era_idioms.fx(16,33): error X4532: cannot map expression to tx_1_0 instruction set"},
        {"ps_3_0", documented, true, ""},
        {"vs_3_0", kProgramFlags, false, "era_idioms.fx(1,1): error X9000: profile 'vs_3_0' is not supported"},
        {"PS_3_0", kProgramFlags, false, "profile 'PS_3_0' is not supported"},
        {"ps_3_0", kProgramFlags | (1 << 11), false, "unknown compile flags 0x800"},
        {"ps_3_0", 1u << 31, false, "unknown compile flags 0x80000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.flags));
        Compiled compiled = compileFile("era_idioms.fx", "ps_main", c.profile, c.flags);
        EXPECT_EQ(compiled.hr == D3D_OK, c.ok) << compiled.messages;
        EXPECT_NE(compiled.messages.find(c.message), std::string::npos) << compiled.messages;
    }
}

TEST(D3DXCompile, NullArgumentsAreRefusedAndOutPointersCleared) {
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    ID3DXBuffer* messages = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(D3DXCompileShaderFromFileA(nullptr, nullptr, nullptr, "ps_main", "ps_3_0", 0, &code, &messages, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(messages, nullptr);
    EXPECT_NE(D3DXCompileShaderFromFileA("main.fx", nullptr, nullptr, nullptr, "ps_3_0", 0, &code, &messages, nullptr),
              D3D_OK);
}

// The files of a fixture folder, as paths from tests/shaders, in order.
std::vector<std::string> fixturesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(folder + "/" + entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(D3DXCompile, ACompilerCrashIsAFailingResultAndTheNextCompileWorks) {
    InShaderDirectory here;
    // glslang falls over on each of these; a crash mended moves its fixture
    // to former_glslang_crashes, where it is held to what it gives now.
    std::vector<std::string> files = fixturesIn("glslang_crashes");
    ASSERT_GE(files.size(), 1u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Compiled crashed = compileFile(file, "ps_main", "ps_3_0");
        EXPECT_NE(crashed.hr, D3D_OK);
        EXPECT_TRUE(crashed.code.empty());
        // A sanitizer build reports the fault and exits instead of dying of it.
        EXPECT_EQ(
            firstLine(crashed.messages).rfind(file + "(1,1): error X9000: the compiler crashed on this file (", 0), 0u)
            << crashed.messages;
        Compiled next = compileFile("era_idioms.fx", "ps_main", "ps_3_0");
        EXPECT_EQ(next.hr, D3D_OK) << next.messages;
    }
}

// Each fixture glslang used to crash on says in its first line what it
// gives now: "// expect: compiles" or "// expect: error: TEXT".
TEST(D3DXCompile, FormerCompilerCrashesCompileOrFailWithTheirMessage) {
    InShaderDirectory here;
    std::vector<std::string> files = fixturesIn("former_glslang_crashes");
    ASSERT_GE(files.size(), 4u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ifstream stream(file);
        std::string expectation;
        std::getline(stream, expectation);
        const std::string error = "// expect: error: ";
        Compiled compiled = compileFile(file, "ps_main", "ps_3_0");
        EXPECT_EQ(compiled.messages.find("crashed"), std::string::npos) << compiled.messages;
        if (expectation == "// expect: compiles") {
            EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
        } else {
            ASSERT_EQ(expectation.rfind(error, 0), 0u) << "no expectation in the first line";
            EXPECT_NE(compiled.hr, D3D_OK);
            EXPECT_NE(compiled.messages.find(expectation.substr(error.size())), std::string::npos) << compiled.messages;
        }
    }
}

// Serves files from memory and checks what Direct3D's include contract
// promises: each Open is closed, a nested Open gets its parent's data.
class MemoryInclude : public ID3DXInclude {
public:
    std::map<std::string, std::string> files;
    std::map<const void*, std::string> open;  // data -> name
    std::vector<std::string> parents;         // parent of each Open, "" for the main file
    int opens = 0, closes = 0;

    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData, UINT* pBytes) override {
        auto file = files.find(pFileName);
        if (file == files.end()) return E_FAIL;
        ++opens;
        parents.push_back(pParentData ? open.at(pParentData) : "");
        *ppData = file->second.data();
        *pBytes = UINT(file->second.size());
        open[*ppData] = pFileName;
        return S_OK;
    }
    HRESULT Close(LPCVOID pData) override {
        ++closes;
        return open.count(pData) ? S_OK : E_FAIL;
    }
};

TEST(D3DXCompile, AnIncludeHandlerServesEveryIncludeWithItsParent) {
    ScratchDirectory scratch;
    scratch.write("main.fx",
                  "#include \"outer.fxh\"\n"
                  "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return outer(uv); }\n");
    MemoryInclude include;
    include.files["outer.fxh"] = "#include <inner.fxh>\nfloat4 outer(float2 uv) { return inner(uv); }\n";
    include.files["inner.fxh"] = "float4 inner(float2 uv) { return float4(uv, 0, 1) * Missing; }\n";
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0", kProgramFlags, &include);
    EXPECT_NE(compiled.hr, D3D_OK);
    EXPECT_EQ(firstLine(compiled.messages), "inner.fxh(1,53): error X3004: undeclared identifier 'Missing'");
    EXPECT_EQ(include.opens, 2);
    EXPECT_EQ(include.closes, 2);
    EXPECT_EQ(include.parents, (std::vector<std::string>{"", "outer.fxh"}));

    include.files["inner.fxh"] = "float4 inner(float2 uv) { return float4(uv, 0, 1); }\n";
    EXPECT_EQ(compileFile("main.fx", "ps_main", "ps_3_0", kProgramFlags, &include).hr, D3D_OK);
}

TEST(D3DXCompile, MacrosReachThePreprocessor) {
    ScratchDirectory scratch;
    scratch.write("main.fx",
                  "#ifndef SCALE\n#error SCALE is not defined\n#endif\n"
                  "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return SCALE; }\n");
    const D3DXMACRO defines[] = {{"SCALE", "float4(uv, 0.5, 1)"}, {nullptr, nullptr}};
    Compiled with = compileFile("main.fx", "ps_main", "ps_3_0", kProgramFlags, nullptr, defines);
    EXPECT_EQ(with.hr, D3D_OK) << with.messages;
    Compiled without = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_NE(without.hr, D3D_OK);
    EXPECT_EQ(firstLine(without.messages), "main.fx(2,1): error X9000: #error: SCALE is not defined");
}

}  // namespace

// A loop that nothing can leave is refused where it stands; a break of its
// own, a return or a discard leaves it, a break of a loop or switch inside it
// does not.
TEST(D3DXCompile, ALoopThatNothingLeavesIsRefusedAtItsLine) {
    const struct {
        const char* what;
        const char* body;  // of ps_main, on line 2
        bool refused;
    } cases[] = {
        {"while (true)", "while (true) { c += 0.1; }", true},
        {"for (;;)", "for (;;) { c += 0.1; }", true},
        {"do-while (true)", "do { c += 0.1; } while (true);", true},
        {"a break of an inner loop", "while (true) { for (int i = 0; i < 4; i++) { break; } }", true},
        {"a break of a switch", "while (true) { switch ((int)c.x) { case 0: break; } }", true},
        {"a break of its own", "while (true) { c += 0.1; if (c.x > 1) break; }", false},
        {"a return", "for (;;) { c += 0.1; if (c.x > 1) return c; }", false},
        {"a discard", "for (;;) { c += 0.1; if (c.x > 1) discard; }", false},
        {"a condition", "while (c.x < 1) { c += 0.1; }", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        scratch.write("main.fx", std::string("float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
                                             "    float4 c = 0; ") +
                                     c.body + "\n    return c;\n}\n");
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_EQ(FAILED(compiled.hr), c.refused) << compiled.messages;
        if (c.refused) {
            EXPECT_EQ(firstLine(compiled.messages),
                      "main.fx(2,19): error X9000: infinite loop: nothing ever leaves this loop");
        }
    }
}

// Every division keeps a zero dividend as it is (0 / 0 is 0), by a pick
// that the GL driver compiles and runs as a compare and a select; where the
// divisor is known positive the quotient is the dividend's zero already and
// the pick is left out. Known positive only where no value of the
// shader's can make the divisor zero or NaN: not a divisor that a driver
// may flush to zero, by rounding, by a subnormal or by regrouping a
// product, nor a register's value.
TEST(D3DXCompile, ADivisionKeepsItsZeroPickUnlessTheDivisorIsKnownPositive) {
    const struct {
        const char* what;
        const char* body;  // of ps_main, which returns r
        bool picked;
    } cases[] = {
        {"positive constants", "r = c[0] / float4(4, 0.5, 3, 1e30);", false},
        {"a positive constant of a vector", "r = c[0] / 0.25;", false},
        {"a loop's doubled divisor", "float d = 4; for (int i = 0; i < 3; i++) { r += c[0] / d; d *= 2; }", false},
        {"a loop's divisor plus one", "float d = 1; for (int i = 0; i < 3; i++) { r += c[0] / d; d += 1; }", false},
        {"a sum and a product of constants and a loop's divisor",
         "float d = 2; for (int i = 0; i < 3; i++) { r += c[0] / (d * 3 + 0.5); d *= 1.5; }", false},
        {"a register", "r = c[0] / c[1].x;", true},
        {"a negative constant", "r = c[0] / float4(4, -1, 2, 2);", true},
        {"a subnormal constant", "r = c[0] / 1e-40;", true},
        {"exp2", "r = c[0] / exp2(c[1].x);", true},
        {"a dot product with itself", "r = c[0] / (dot(c[1], c[1]) + 1);", true},
        {"a loop's halved divisor", "float d = 4; for (int i = 0; i < 3; i++) { r += c[0] / d; d *= 0.5; }", true},
        {"a loop's divisor times a factor below 1",
         "float d = 4; float e = 4; for (int i = 0; i < 3; i++) { r += c[0] / d; d = d * 0.5 * e; e *= 2; }", true},
        {"a product of loop variables and a constant whose smallest factors make a normal float",
         "float d = 1e20; float e = 1e-20; for (int i = 0; i < 3; i++) { r += c[0] / (d * e * 1e-10); d *= 2; e *= 2; "
         "}",
         false},
        {"a product whose smallest factors, regrouped, make a subnormal",
         "float d = 1e20; float e = 1e-20; for (int i = 0; i < 3; i++) { r += c[0] / (d * e * 1e-20); d *= 2; e *= 2; "
         "}",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        scratch.write("main.fx", std::string("float4 c[8] : register(c0);\n"
                                             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
                                             "    float4 r = 0; ") +
                                     c.body + "\n    return r;\n}\n");
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        ASSERT_EQ(compiled.hr, D3D_OK) << compiled.messages;
        GlslShader glsl = glslOf(compiled);
        bool picked = reads(glsl, "equal(") || reads(glsl, "== 0.0");
        EXPECT_EQ(picked, c.picked) << glsl.source;
    }
}
