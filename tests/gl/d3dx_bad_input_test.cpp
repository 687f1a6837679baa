// Hostile and broken files: each gives a failing result with a message in
// editor form, or a valid shader, never a crash, a hang, or a message buffer
// that is not NUL-terminated. Also: nothing grows over many compiles.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "d3dx_test_support.h"
#include "gfx/hlsl/compile_pipeline.h"
#include "tests/support/file_contents.h"
#include "tests/support/resident_size.h"

using tovu::test::binaryBytes;
using tovu::test::residentKilobytes;

namespace {

const char* const kValid = "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }\n";

TEST(D3DXBadInput, FailsCleanlyWithAMessageOrCompiles) {
    const struct {
        const char* name;
        std::string bytes;
        bool compiles;
        const char* firstLine;  // "" where only the form is checked
    } cases[] = {
        {"empty", "", false, "main.fx(1,1): error X3501: 'ps_main': entrypoint not found"},
        {"binary", binaryBytes(), false, ""},
        {"latin-1 comment", "// caf\xE9 na\xEFve\n" + std::string(kValid), true, ""},
        {"10 MB", std::string(kValid) + std::string(10u << 20, ' '), false,
         "main.fx(1,1): error X9000: 'main.fx' is larger than 4 MB; that is not a shader"},
        {"unterminated comment", std::string(kValid) + "/* never closed\n\n", false, ""},
        {"missing include", "#include \"absent.fxh\"\n" + std::string(kValid), false,
         "main.fx(1,10): error X1507: failed to open source file: 'absent.fxh'"},
        {"includes itself", "#include \"main.fx\"\n" + std::string(kValid), false,
         "main.fx(1,10): error X9000: #include 'main.fx' refused at a nesting depth over 32 (does a file include "
         "itself?)"},
        {"entry point is a variable", "float4 ps_main;\nfloat4 other() : COLOR { return ps_main; }\n", false,
         "main.fx(1,1): error X3501: 'ps_main': entrypoint not found"},
        {"infinite loop",
         "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
         "  float4 c = 0; while (true) { c += 0.1; } return c; }\n",
         false, "main.fx(2,17): error X9000: infinite loop: nothing ever leaves this loop"},
        {"NUL bytes", std::string("float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\0\0 return 1; }\n", 61), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        scratch.write("main.fx", c.bytes);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_EQ(compiled.hr == D3D_OK, c.compiles) << compiled.messages;
        EXPECT_EQ(compiled.code.empty(), !c.compiles);
        if (compiled.hasMessages) {
            EXPECT_TRUE(compiled.messagesTerminated);
        }
        if (!c.compiles) {
            ASSERT_TRUE(compiled.hasMessages);
        }
        std::string offending;
        EXPECT_TRUE(editorForm(compiled.messages, &offending)) << offending;
        if (*c.firstLine) {
            EXPECT_EQ(firstLine(compiled.messages), c.firstLine);
        }
    }
}

// Text that doubles at every level of includes would keep the compiler busy
// for ages; it ends at the first refusal, with that one message.
TEST(D3DXBadInput, IncludesThatMultiplyEndInOneMessage) {
    const std::string header(3u << 19, ' ');  // 1.5 MB
    const struct {
        const char* name;
        std::string mainFx;
        const char* message;
    } cases[] = {
        {"includes itself twice", "#include \"main.fx\"\n#include \"main.fx\"\n" + std::string(kValid),
         "main.fx(1,10): error X9000: #include 'main.fx' refused at a nesting depth over 32 (does a file include "
         "itself?)\n"},
        {"a big header three times",
         "#include \"big.fxh\"\n#include \"big.fxh\"\n#include \"big.fxh\"\n#include \"big.fxh\"\n" +
             std::string(kValid),
         "main.fx(3,10): error X9000: #include 'big.fxh' refused after 4 MB of included text (does a file include "
         "itself?)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        scratch.write("main.fx", c.mainFx);
        scratch.write("big.fxh", header);
        Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
        EXPECT_NE(compiled.hr, D3D_OK);
        EXPECT_EQ(compiled.messages, c.message);
    }
}

TEST(D3DXBadInput, AMissingOrUnreadableFileIsNamed) {
    ScratchDirectory scratch;
    Compiled missing = compileFile("absent.fx", "ps_main", "ps_3_0");
    EXPECT_NE(missing.hr, D3D_OK);
    EXPECT_EQ(firstLine(missing.messages),
              "absent.fx(1,1): error X9000: cannot open file 'absent.fx': No such file or directory");
    scratch.write("folder.fx/inside", "");
    Compiled folder = compileFile("folder.fx", "ps_main", "ps_3_0");
    EXPECT_EQ(firstLine(folder.messages), "folder.fx(1,1): error X9000: cannot read 'folder.fx': not a regular file");
}

// The front end itself, in this process: after a warm-up, hundreds of
// compiles (good and broken alternately) leave the resident size where it
// was.
// File names are outside input: whatever bytes a name holds (a line end,
// a whole message line, the ':' and '(' that mark a place in glslang's log,
// a quote that would end a #line), the message names that file, a control
// byte written as \xNN, at its line and column, and no name makes a
// message of its own. The same for a file included from a folder so named.
TEST(D3DXBadInput, AFileNameOfAnyBytesNamesItsFileAndPlace) {
    const std::string shader =
        "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
        "    float a = uv.x;\n"
        "    return fog * a;\n"
        "}\n";
    const std::string fault = "(3,12): error X3004: undeclared identifier 'fog'\n";
    const struct {
        const char* what;
        std::string name;
        std::string named;  // as the message names it
    } cases[] = {
        {"a line end", "a\nb.fx", "a\\x0Ab.fx"},
        {"a message line", "x.fx\nERROR: y.fx:7: 'z' : forged", "x.fx\\x0AERROR: y.fx:7: 'z' : forged"},
        {"a carriage return", "c\r.fx", "c\\x0D.fx"},
        {"a place", "d:12:e.fx", "d:12:e.fx"},
        {"a note of where the parse stopped", "f(3): error at column 9.fx", "f(3): error at column 9.fx"},
        {"a quote", "g\"h.fx", "g\"h.fx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        scratch.write(c.name, shader);
        EXPECT_EQ(compileFile(c.name, "ps_main", "ps_3_0").messages, c.named + fault);
    }
    ScratchDirectory scratch;
    ASSERT_EQ(mkdir("in\nERROR: z.fx:1: folder", 0700), 0);
    scratch.write("in\nERROR: z.fx:1: folder/main.fx",
                  "#include \"lib.fxh\"\nfloat4 ps_main(float2 uv : TEXCOORD0) : COLOR { return tint(uv); }\n");
    scratch.write("in\nERROR: z.fx:1: folder/lib.fxh", "float4 tint(float2 uv) {\n    return fog;\n}\n");
    EXPECT_EQ(compileFile("in\nERROR: z.fx:1: folder/main.fx", "ps_main", "ps_3_0").messages,
              "in\\x0AERROR: z.fx:1: folder/lib.fxh(2,12): error X3004: undeclared identifier 'fog'\n");
}

TEST(D3DXBadInput, ManyCompilesHoldNothing) {
    HlslSource good{"main.fx", kValid, {}, "ps_main", ShaderProfile::ps_3_0};
    HlslSource broken{"main.fx", "float4 ps_main( : COLOR {", {}, "ps_main", ShaderProfile::ps_3_0};
    for (int i = 0; i < 50; ++i) compileHlsl(i % 2 ? good : broken, nullptr);
    long before = residentKilobytes(getpid());
    for (int i = 0; i < 600; ++i) {
        HlslCompileResult result = compileHlsl(i % 2 ? good : broken, nullptr);
        ASSERT_EQ(result.ok, i % 2 == 1);
    }
#if defined(__SANITIZE_ADDRESS__)
    (void)before;  // its quarantine keeps freed memory resident; LeakSanitizer judges instead
#else
    EXPECT_LT(residentKilobytes(getpid()) - before, 2048);
#endif
}

}  // namespace
