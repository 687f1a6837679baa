// The preprocessor runs before anything else reads the file: what an HLSL
// compile predefines, and messages that still point at what the author
// wrote, through macros, includes and continued lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3dx_test_support.h"
#include "gfx/hlsl/text_preprocess.h"

namespace {

constexpr const char* kEntry = "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }\n";

// HLSL's preprocessor predefines __FILE__ and __LINE__ (its documentation of
// #line); none of GLSL's macros, which files written for both languages
// test to pick their GLSL path.
TEST(PreprocessorFirst, NoGlslMacroIsDefined) {
    for (const char* name :
         {"GL_core_profile", "GL_compatibility_profile", "GL_ES", "GL_FRAGMENT_PRECISION_HIGH", "VULKAN", "GL_SPIRV",
          "GL_ARB_gpu_shader5", "GL_ARB_texture_rectangle", "GL_GOOGLE_include_directive",
          "GL_GOOGLE_cpp_style_line_directive", "GL_FRAGMENT_SHADER", "GL_EXT_device_group", "__VERSION__"}) {
        SCOPED_TRACE(name);
        ScratchDirectory scratch;
        scratch.write("main.fx", std::string("#if defined(") + name + ")\n#error defined\n#endif\n" + kEntry);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
    }
}

TEST(PreprocessorFirst, TheHostsMacrosAndLinesAreDefined) {
    ScratchDirectory scratch;
    scratch.write("main.fx",
                  "#if !defined(FROM_HOST) || FROM_HOST != 2\n#error FROM_HOST\n#endif\n"
                  "#if __LINE__ != 4\n#error __LINE__\n#endif\n"
                  "#if !defined(__FILE__) || !defined(__LINE__)\n#error predefined\n#endif\n"
                  "#ifndef __FILE__\n#error __FILE__\n#endif\n" +
                      std::string(kEntry));
    const D3DXMACRO defines[] = {{"FROM_HOST", "2"}, {nullptr, nullptr}};
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0", kProgramFlags, nullptr, defines);
    EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
}

std::string preprocessed(const std::string& text) {
    PreprocessInput input;
    input.fileName = "main.fx";
    input.text = text;
    return preprocessHlsl(input).text;
}

// The # operator as C's preprocessor, HLSL's, documents it: the argument as
// written and not expanded, the white space between its tokens one space
// and none around them, a string's quotes and backslashes escaped.
TEST(PreprocessorFirst, TheHashOperatorMakesAString) {
    const struct {
        const char* source;
        const char* expected;  // in the preprocessed text
    } cases[] = {
        {"#define S(x) #x\nS(  a   +  b  )\n", "\"a + b\""},
        {"#define M 1\n#define S(x) #x\nS(M)\n", "\"M\""},
        {"#define S(x) #x\nS(f(1,2))\n", "\"f(1,2)\""},
        {"#define S(x) #x\nS(\"q\\p\")\n", "\"\\\"q\\\\p\\\"\""},
        {"#define UI(name, v) float name < string UIName = #name; > = v;\nUI(gain, 2)\n", "string UIName = \"gain\";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string text = preprocessed(c.source);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    ScratchDirectory scratch;
    scratch.write("main.fx", "#define S(x) #y\nstatic const string s =\n  S(1);\n" + std::string(kEntry));
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_NE(compiled.hr, D3D_OK);
    EXPECT_NE(compiled.messages.find("main.fx(3,3): error X9000: '#' is not followed by a macro parameter\n"),
              std::string::npos)
        << compiled.messages;
}

// After a macro's expansion longer than its use the rest of the line
// stands further right: tokens that the source separates are still
// separate.
TEST(PreprocessorFirst, TokensApartInTheSourceStayApartAfterAnExpansion) {
    const struct {
        const char* source;
        const char* expected;  // in the preprocessed text
    } cases[] = {
        {"#define K 1.0\nfloat a = K; float4 b = 2;\n", "float4 b"},
        {"#define K 1.00\nfloat a = K; float4 b = 2; return a + b;\n", "return a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string text = preprocessed(c.source);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    ScratchDirectory scratch;
    scratch.write("main.fx",
                  "#define ONE 1.0\nfloat4 ps_main() : COLOR { float a = ONE; float4 b = 2; return a * b; }\n");
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
}

// #pragma warning as the era's compiler documents it: from the pragma on,
// warnings of the numbers it lists are not given, given once or given as
// errors, up to a pragma that sets them back; a number below 1000 has 4000
// added, and several changes stand apart by ';'.
TEST(PreprocessorFirst, WarningPragmasTurnWarningsOffOnceOrIntoErrors) {
    // Two implicit truncations (X3206) and a use of a variable that may not
    // be set (X4000).
    const std::string truncations = "float3 first(float4 v) { return v; }\nfloat3 second(float4 v) { return v; }\n";
    const std::string entry =
        "float4 ps_main(float4 v : TEXCOORD0) : COLOR {\n  float c;\n  if (v.x > 0) c = 1;\n"
        "  return float4(first(v) + second(v), c);\n}\n";
    const struct {
        const char* what;
        std::string source;
        bool compiles;
        int truncations, truncationErrors, unset;  // how many lines of X3206 as warnings, as errors, of X4000
    } cases[] = {
        {"none", truncations + entry, true, 2, 0, 1},
        {"disable", "#pragma warning(disable : 3206)\n" + truncations + entry, true, 0, 0, 1},
        {"once", "#pragma warning( once : 3206 )\n" + truncations + entry, true, 1, 0, 1},
        {"error", "#pragma warning(error : 3206)\n" + truncations + entry, false, 0, 2, 1},
        {"a number below 1000 and a second change",
         "#pragma warning(disable : 0; disable : 3206)\n" + truncations + entry, true, 0, 0, 0},
        {"default again before the second",
         "#pragma warning(disable : 3206)\nfloat3 first(float4 v) { return v; }\n#pragma warning(default : 3206)\n"
         "float3 second(float4 v) { return v; }\n" +
             entry,
         true, 1, 0, 1},
        {"after the warnings' lines", truncations + entry + "#pragma warning(disable : 3206 4000)\n", true, 2, 0, 1},
        {"push and pop, which HLSL does not take",
         "#pragma warning(push)\n#pragma warning(pop)\n" + truncations + entry, true, 2, 0, 1},
    };
    auto count = [](const std::string& messages, const std::string& what) {
        int n = 0;
        for (size_t at = messages.find(what); at != std::string::npos; at = messages.find(what, at + 1)) ++n;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        scratch.write("main.fx", c.source);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_EQ(compiled.hr == D3D_OK, c.compiles) << compiled.messages;
        EXPECT_EQ(count(compiled.messages, "warning X3206"), c.truncations) << compiled.messages;
        EXPECT_EQ(count(compiled.messages, "error X3206"), c.truncationErrors) << compiled.messages;
        EXPECT_EQ(count(compiled.messages, "warning X4000"), c.unset) << compiled.messages;
    }
}

// A group that #if skips holds notes the preprocessor must not read as
// tokens (a quote, an apostrophe, '@'), and what a comment there holds is
// no directive, as C's preprocessor reads it.
TEST(PreprocessorFirst, ASkippedGroupIsNotReadAsTokens) {
    for (const char* skipped : {
             "#if 0\nIt's not used.\n#endif\n",
             "#ifdef NOT_DEFINED\n#error Can't be compiled\n#elif 0\n'\n#else\n#endif\n",
             "#if 0\n#if 1 // it's nested\n\"unclosed\n#endif\n@ $ `\n#endif\n",
             "#if 0\n/* a comment that holds\n#endif\n*/\n#endif\n",
             "#if 0\n\"a string holding /*\"\n#endif\n",
             "#if 0\n  /* before */ #endif\n",
         }) {
        SCOPED_TRACE(skipped);
        ScratchDirectory scratch;
        scratch.write("main.fx", std::string(skipped) + kEntry);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
        EXPECT_EQ(compiled.messages, "") << compiled.messages;
    }
}

// #pragma once in the file compiled means nothing to it: no word of it.
TEST(PreprocessorFirst, PragmaOnceInTheMainFileIsTakenQuietly) {
    ScratchDirectory scratch;
    scratch.write("main.fx", "#pragma once\n#include \"main.fx\"\n" + std::string(kEntry));
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_EQ(compiled.hr, D3D_OK) << compiled.messages;
    EXPECT_EQ(compiled.messages, "") << compiled.messages;
}

// The preprocessor stops at its first error: the groups open around it are
// not missing their #endif, which stands on the next lines. A group that is
// never closed still is.
TEST(PreprocessorFirst, AnErrorInsideAGroupIsTheOnlyMessage) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // main.fx first
        std::string place;                                       // where the one message stands
    } cases[] = {
        {"#error",
         {{"main.fx", "#ifndef SCALE\n#error SCALE is needed\n#endif\n" + std::string(kEntry)}},
         "main.fx(2,1)"},
        {"an #error two groups deep in an include",
         {{"main.fx", "#if 1\n#include \"lib.fxh\"\n#endif\n" + std::string(kEntry)},
          {"lib.fxh", "#ifdef __FILE__\n#if 2 > 1\n#error deep\n#endif\n#endif\n"}},
         "lib.fxh(3,1)"},
        {"an unknown directive", {{"main.fx", "#if 1\n#pragmaa once\n#endif\n" + std::string(kEntry)}}, "main.fx(2,1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        for (const auto& file : c.files) scratch.write(file.first, file.second);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_NE(compiled.hr, D3D_OK);
        EXPECT_EQ(compiled.messages.rfind(c.place + ": error ", 0), 0u) << compiled.messages;
        EXPECT_EQ(compiled.messages.find('\n'), compiled.messages.size() - 1) << compiled.messages;
    }
    ScratchDirectory scratch;
    scratch.write("main.fx", "#if 1\n" + std::string(kEntry));
    Compiled unclosed = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_NE(unclosed.hr, D3D_OK);
    EXPECT_NE(unclosed.messages.find("error X9000: missing #endif"), std::string::npos) << unclosed.messages;
}

struct PlaceCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // main.fx first
    std::string message;                                     // how the first line of the messages starts
};

// The expected columns are where the named token stands in the author's
// line (from 1, a tab as one).
TEST(PreprocessorFirst, MessagesPointAtWhatTheAuthorWrote) {
    const PlaceCase cases[] = {
        {"after a macro on the line",
         {{"main.fx", "#define ZERO 0.0\nfloat4 ps_main() : COLOR { return ZERO + fog; }\n"}},
         "main.fx(2,42): error X3004: undeclared identifier 'fog'"},
        {"in a macro's expansion: where the macro is used",
         {{"main.fx", "#define BAD undefinedName\nfloat4 ps_main() : COLOR {\n  return   BAD; }\n"}},
         "main.fx(3,12): error X3004: undeclared identifier 'undefinedName' (in the expansion of 'BAD')"},
        {"in an included file, and in the main file after it",
         {{"main.fx", "float x;\n#include \"lib.fxh\"\nfloat4 ps_main() : COLOR { return h; }\n"},
          {"lib.fxh", "// header\n\nfloat4 h = 1;\nfloat4 k = q;\n"}},
         "lib.fxh(4,12): error X3004: undeclared identifier 'q'"},
        {"in the main file after an include",
         {{"main.fx", "float x;\n#include \"lib.fxh\"\nfloat4 ps_main() : COLOR { return y + h; }\n"},
          {"lib.fxh", "// header\n\nfloat4 h = 1;\n"}},
         "main.fx(3,35): error X3004: undeclared identifier 'y'"},
        {"after a macro of continued CR LF lines",
         {{"main.fx",
           "#define F(a, b) \\\r\n  (a + \\\r\n   b)\r\nfloat4 ps_main() : COLOR { return F(1, 2) + w; }\r\n"}},
         "main.fx(4,45): error X3004: undeclared identifier 'w'"},
        {"after a branch not taken",
         {{"main.fx",
           "#if 0\nfloat4 ps_main() : COLOR { return nothing; }\n#else\n"
           "float4 ps_main() : COLOR { return\tsomething; }\n#endif\n"}},
         "main.fx(4,35): error X3004: undeclared identifier 'something'"},
        {"after a macro's expansion longer than its use, a message of the checks on the tree",
         {{"main.fx",
           "#define HALF 0.500000000000\nfloat4 ps_main() : COLOR { float x = HALF; while (true) { } return x; }\n"}},
         "main.fx(2,44): error X9000: infinite loop: nothing ever leaves this loop"},
        {"a token inside a macro's expansion, a message of the checks on the tree",
         {{"main.fx",
           "#define FOREVER x = 1; while (true) { }\nfloat4 ps_main() : COLOR { float x;   FOREVER return x; }\n"}},
         "main.fx(2,39): error X9000: infinite loop: nothing ever leaves this loop (in the expansion of 'FOREVER')"},
        {"after a rewrite of the text stage that lengthens the line (sampler typed sampler2D)",
         {{"main.fx", "sampler S; float4 ps_main() : COLOR { while (true) { } return tex2D(S, 0); }\n"}},
         "main.fx(1,39): error X9000: infinite loop: nothing ever leaves this loop"},
        {"after a macro's expansion longer than its use, a message of the text stage",
         {{"main.fx", "#define T4 float4x4\nT4 m : register(x0);\nfloat4 ps_main() : COLOR { return 0; }\n"}},
         "main.fx(2,17): error X3530: invalid register 'x0'"},
        {"after #line, which names a file the compile never read",
         {{"main.fx", "#line 40 \"original.fx\"\nfloat4 ps_main() : COLOR {\n    return 1 * undefined_thing; }\n"}},
         "original.fx(41,16): error X3004: undeclared identifier 'undefined_thing'"},
        {"a statement without its ';', a macro in it",
         {{"main.fx",
           "#define ONE 1.0\nfloat4 ps_main() : COLOR {\n  float a = ONE\n  float b = 2;\n  return a + b;\n}\n"}},
         "main.fx(4,3): error X3000: syntax error: unexpected token 'float'; expected ';' after 'ONE' (line 3)"},
        {"a statement without its ';' at the end of an included file",
         {{"main.fx",
           "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n#include \"body.fxh\"\n  float a = 1;\n"
           "  return float4(c, a);\n}\n"},
          {"body.fxh", "  float3 c = float3(uv, 0)\n"}},
         "main.fx(3,3): error X3000: syntax error: unexpected token 'float'; expected ';' after ')' (line 1 of "
         "body.fxh)"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        for (const auto& file : c.files) scratch.write(file.first, file.second);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_NE(compiled.hr, D3D_OK);
        EXPECT_EQ(firstLine(compiled.messages).rfind(c.message, 0), 0u) << compiled.messages;
    }
}

// A missing ';' is found however long the preprocessed text is: a file's
// macros may make more of it than the largest file read (4 MB). This one
// glslang's parser takes without a word.
TEST(PreprocessorFirst, AMissingSemicolonIsFoundInAnyLengthOfPreprocessedText) {
    std::string source = "#define A0 an_identifier_that_is_forty_characters_long_0,\n";
    for (int i = 1; i <= 17; ++i)
        source += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    // 2^17 names of 41 bytes: 5.4 MB, in an annotation that binds nothing.
    source += "float big < int names[] = { A17 }; > = 1;\n";  // line 19
    source += "float4 ps_main() : COLOR {\n  float3 c = float3(big, 0, 0)\n  float a = 1;\n  return float4(c, a);\n}\n";
    ScratchDirectory scratch;
    scratch.write("main.fx", source);
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_NE(compiled.hr, D3D_OK);
    EXPECT_EQ(firstLine(compiled.messages),
              "main.fx(22,3): error X3000: syntax error: unexpected token 'float'; expected ';' after ')' (line 21)")
        << compiled.messages.substr(0, 400);
}

// A ';' missing before a directive: the token before the unexpected one is
// in what the preprocessor made of the directive (an included file, the
// group an #if took), so no word of the author's line is named as the one
// the ';' goes after, neither the directive's nor one in a group not taken.
TEST(PreprocessorFirst, AMissingSemicolonBeforeADirectiveNamesNoneOfItsWords) {
    const PlaceCase cases[] = {
        {"at the end of an included file",
         {{"main.fx", "#include \"lib.fxh\"\nfloat4 ps_main() : COLOR { return k; }\n"}, {"lib.fxh", "float k = 2\n"}},
         "main.fx(2,1): error X3000: syntax error: unexpected token 'float4'"},
        {"before a group not taken",
         {{"main.fx", "float k = 2\n#if 0\nfloat z = 3;\n#endif\nfloat4 ps_main() : COLOR { return k; }\n"}},
         "main.fx(5,1): error X3000: syntax error: unexpected token 'float4'"},
        {"before a macro of continued lines",
         {{"main.fx", "float k = 2\n#define TWO \\\n  2\nfloat4 ps_main() : COLOR { return k * TWO; }\n"}},
         "main.fx(4,1): error X3000: syntax error: unexpected token 'float4'"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        for (const auto& file : c.files) scratch.write(file.first, file.second);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_NE(compiled.hr, D3D_OK);
        const std::string first = firstLine(compiled.messages);
        EXPECT_EQ(first.rfind(c.message, 0), 0u) << compiled.messages;
        EXPECT_EQ(first.find(" after '"), std::string::npos) << compiled.messages;
    }
}

// Macros that double at each level would make gigabytes of text: the
// compile fails at once, on the line where the macro is used. The innermost
// is a long name: the preprocessor's time goes by the token, and 16 MB of
// short ones take it seconds under the sanitizers on a loaded machine.
TEST(PreprocessorFirst, AMacroThatExpandsWithoutEndFailsWhereItIsUsed) {
    std::string source = "#define X0 " + std::string(200, 'x') + "\n";
    for (int i = 1; i <= 30; ++i)
        source +=
            "#define X" + std::to_string(i) + " (X" + std::to_string(i - 1) + "+X" + std::to_string(i - 1) + ")\n";
    source += "float4 ps_main() : COLOR {\n  return X30; }\n";  // line 33
    ScratchDirectory scratch;
    scratch.write("main.fx", source);
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_NE(compiled.hr, D3D_OK);
    const std::string line = firstLine(compiled.messages);
    EXPECT_EQ(line.rfind("main.fx(33,", 0), 0u) << compiled.messages;
    EXPECT_NE(line.find("error X9000: the preprocessed text passes 16 MB"), std::string::npos) << compiled.messages;
}

}  // namespace
