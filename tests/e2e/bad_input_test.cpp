// Hostile and broken main.fx files through the real program: each F5 gives
// its one "Error : " line (or loads, where the input is valid after all), the
// program lives on, and the next good file loads with F5. One tovu process
// walks the whole table, which is itself a test that no case leaves anything
// behind that spoils the next.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/file_contents.h"
#include "tests/support/x_client.h"

namespace tovu::test {
namespace {

const char* const kLoaded = "Load Shader.";

std::string fixture(const char* name) { return fileText(std::string(TOVU_SHADER_FIXTURES) + "/" + name); }

// The gradient set with its texture shader written for a pixel profile: it
// samples a texture, which a texture shader cannot.
std::string textureShaderThatSamples() {
    return "sampler2D scene : register(s0);\n"
           "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 2.0, 1.0); }\n"
           "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv) * 0.5; }\n"
           "sampler2D picture : register(s1);\n"
           "float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR { return tex2D(picture, p.xy); }\n";
}

struct BadInput {
    const char* name;
    std::function<void(TemporaryDirectory&)> prepare;
    // The first line the reload prints, whole; "Load Shader." for a valid file.
    std::string expected;
    // Undoes what prepare made that writing a new main.fx would not replace.
    std::function<void(TemporaryDirectory&)> cleanUp = nullptr;
    // False where only the start is fixed: how a crash of the compile helper
    // is told depends on the build (AddressSanitizer ends it with a status).
    bool whole = true;
};

std::function<void(TemporaryDirectory&)> mainFx(const std::string& text) {
    return [text](TemporaryDirectory& directory) { directory.writeFile("main.fx", text); };
}

void replaceWithDirectory(TemporaryDirectory& directory) {
    directory.removeFile("main.fx");
    std::filesystem::create_directory(directory.pathOf("main.fx"));
    std::ofstream(directory.pathOf("main.fx/inside.fx")) << gradientShaders();
}
void replaceWithFifo(TemporaryDirectory& directory) {
    directory.removeFile("main.fx");
    ASSERT_EQ(mkfifo(directory.pathOf("main.fx").c_str(), 0644), 0);
}
void removeWhateverIsThere(TemporaryDirectory& directory) { std::filesystem::remove_all(directory.pathOf("main.fx")); }

const BadInput kBadInputs[] = {
    {"syntax error",
     mainFx("// a missing comma on line 3\n\n"
            "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv 0, 1); }\n"),
     "Error : main.fx(3,66): error X3000: syntax error: unexpected token '0'; expected ')'"},
    {"type error",
     mainFx("sampler2D scene : register(s0);\n"
            "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { float4 c = \"text\"; return c; }\n"),
     "Error : main.fx(2,58): error X3017: cannot implicitly convert from 'string' to 'float4'"},
    {"missing entry point", mainFx("float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return 1; }\n"),
     "Error : main.fx(1,1): error X3501: 'ps_main_f': entrypoint not found"},
    {"texture shader that samples", mainFx(textureShaderThatSamples()),
     "Error : main.fx(5,72): error X4532: cannot map expression to tx_1_0 instruction set: a texture shader cannot "
     "sample a texture ('tex2D')"},
    {"include that does not exist", mainFx("#include \"absent.fxh\"\n" + gradientShaders()),
     "Error : main.fx(1,10): error X1507: failed to open source file: 'absent.fxh'"},
    {"include that is a directory",
     [](TemporaryDirectory& directory) {
         std::filesystem::create_directory(directory.pathOf("lib.fxh"));
         directory.writeFile("main.fx", "#include \"lib.fxh\"\n" + gradientShaders());
     },
     "Error : main.fx(1,10): error X9000: #include 'lib.fxh' refused: cannot read 'lib.fxh': not a regular file",
     [](TemporaryDirectory& directory) { std::filesystem::remove_all(directory.pathOf("lib.fxh")); }},
    {"file that includes itself", mainFx("#include \"main.fx\"\n" + gradientShaders()),
     "Error : main.fx(1,10): error X9000: #include 'main.fx' refused at a nesting depth over 32 (does a file "
     "include itself?)"},
    {"empty file", mainFx(""), "Error : main.fx(1,1): error X3501: 'ps_main': entrypoint not found"},
    // The first byte is a CR alone, which ends line 1 as in an editor.
    {"binary bytes", mainFx(binaryBytes()),
     "Error : main.fx(2,1): error X3000: syntax error: a character that is not HLSL"},
    {"10 MB", mainFx(gradientShaders() + std::string(10u << 20, ' ')),
     "Error : main.fx(1,1): error X9000: 'main.fx' is larger than 4 MB; that is not a shader"},
    {"UTF-8 byte-order mark", mainFx("\xEF\xBB\xBF" + gradientShaders()), kLoaded},
    {"directory named main.fx", replaceWithDirectory,
     "Error : main.fx(1,1): error X9000: cannot read 'main.fx': not a regular file", removeWhateverIsThere},
    {"FIFO named main.fx", replaceWithFifo,
     "Error : main.fx(1,1): error X9000: cannot read 'main.fx': not a regular file", removeWhateverIsThere},
    {"struct holding a sampler as a uniform parameter (crashes glslang)",
     mainFx(fixture("glslang_crashes/sampler_in_struct.fx") + kPlainTextureShader),
     "Error : main.fx(1,1): error X9000: the compiler crashed on this file (", nullptr, false},
};

class BadFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("bad-input");
        ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("bad-input");
        tovu.desktop().focusOwnWindow();
    }

    // The non-empty console lines written since `from` (an offset into the
    // console), once the last of them is the count-th "Load Shader.".
    bool waitForLoadsSince(size_t from, int count, std::vector<std::string>* lines) {
        bool seen = tovu.waitForConsole(
            [&](const std::string& text) { return countLines(text.substr(from), kLoaded) >= count; });
        *lines = nonEmptyLines(tovu.console().substr(from));
        return seen;
    }

    bool alive() { return !tovu.waitForExit(std::chrono::milliseconds(0)); }

    // Each tap must be exactly one reload, or the lines of two cases mix.
    void tapF5() { keys.tapKey("F5"); }

    // As root too, a file of mode 000 must be unreadable to the program.
    TovuSession tovu{gradientShaders(), true};
    XClient keys;
};

TEST_F(BadFiles, EachBadFileIsOneErrorLineAndTheNextGoodFileLoads) {
    for (const BadInput& input : kBadInputs) {
        SCOPED_TRACE(input.name);
        bool valid = input.expected == kLoaded;
        size_t from = tovu.console().size();
        input.prepare(tovu.directory());
        tapF5();
        // Something for this reload first, then the mended file: the lines in
        // between are all that the bad file made the program write.
        ASSERT_TRUE(tovu.waitForConsole([&](const std::string& text) { return text.size() > from; }))
            << tovu.report("bad-input");
        ASSERT_TRUE(alive()) << tovu.report("bad-input");
        if (input.cleanUp) input.cleanUp(tovu.directory());
        tovu.directory().writeFile("main.fx", gradientShaders());
        tapF5();
        std::vector<std::string> lines;
        ASSERT_TRUE(waitForLoadsSince(from, valid ? 2 : 1, &lines)) << tovu.report("bad-input");

        lines.pop_back();  // the mended file's
        ASSERT_FALSE(lines.empty());
        if (input.whole) {
            EXPECT_EQ(lines.front(), input.expected);
        } else {
            EXPECT_EQ(lines.front().rfind(input.expected, 0), 0u) << lines.front();
        }
        int errorLines = 0;
        for (const std::string& line : lines) errorLines += line.rfind("Error : ", 0) == 0;
        EXPECT_EQ(errorLines, valid ? 0 : 1) << tovu.console().substr(from);
        if (valid) {
            EXPECT_EQ(lines.size(), 1u) << tovu.console().substr(from);
        }
    }
    EXPECT_TRUE(alive());
}

TEST_F(BadFiles, AFileWithoutReadPermissionIsOneErrorLine) {
    size_t from = tovu.console().size();
    ASSERT_EQ(chmod(tovu.directory().pathOf("main.fx").c_str(), 0), 0);
    tapF5();
    ASSERT_TRUE(tovu.waitForConsole([&](const std::string& text) { return text.size() > from; }));
    ASSERT_TRUE(alive());
    tovu.directory().writeFile("main.fx", gradientShaders());
    tapF5();
    std::vector<std::string> lines;
    ASSERT_TRUE(waitForLoadsSince(from, 1, &lines)) << tovu.report("unreadable");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Error : main.fx(1,1): error X9000: cannot open file 'main.fx': Permission denied", kLoaded}));
}

// A failed load prints the compiler's lines and nothing more: the first after
// "Error : ", the others as they are, and no empty line after the last.
TEST_F(BadFiles, AFailedLoadPrintsExactlyTheCompilersLines) {
    size_t from = tovu.console().size();
    tovu.directory().writeFile(
        "main.fx", std::string("sampler2D scene : register(s0);\n"
                               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return fog * mist; }\n"
                               "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n") +
                       kPlainTextureShader);
    tapF5();
    ASSERT_TRUE(tovu.waitForConsole([&](const std::string& text) {
        return text.find("mist", from) != std::string::npos;
    })) << tovu.report("two faults");
    tovu.directory().writeFile("main.fx", gradientShaders());
    tapF5();
    std::vector<std::string> lines;
    ASSERT_TRUE(waitForLoadsSince(from, 1, &lines)) << tovu.report("two faults");
    EXPECT_EQ(splitLines(tovu.console().substr(from)),
              (std::vector<std::string>{"Error : main.fx(2,56): error X3004: undeclared identifier 'fog'",
                                        "main.fx(2,62): error X3004: undeclared identifier 'mist'", kLoaded}));
}

// An editor saving over and over while the program reads: every save is a
// whole file renamed over the old one, so each of the three reads of a load
// sees one whole version, and every load succeeds whichever it saw.
TEST_F(BadFiles, AFileReplacedByRenameWhileItIsReadStillLoadsWhole) {
    const std::string versions[2] = {gradientShaders(), flatShaders(0.2, 0.6, 0.8)};
    std::atomic<bool> saving{true};
    std::thread editor([&] {
        for (int i = 0; saving; ++i) tovu.directory().writeFile("main.fx", versions[i % 2]);
    });
    size_t from = tovu.console().size();
    constexpr int kReloads = 10;
    std::vector<std::string> lines;
    bool loaded = true;
    for (int reload = 1; reload <= kReloads && loaded; ++reload) {
        tapF5();
        loaded = tovu.waitForConsole(
            [&](const std::string& text) { return nonEmptyLines(text.substr(from)).size() >= size_t(reload); });
    }
    saving = false;
    editor.join();
    ASSERT_TRUE(loaded) << tovu.report("renamed");
    lines = nonEmptyLines(tovu.console().substr(from));
    EXPECT_EQ(lines, std::vector<std::string>(kReloads, kLoaded));
    EXPECT_TRUE(alive());
}

// The folder tovu was started in, deleted under it (a clean-up by an editor
// or a build): each F5 says that the folder is gone, not only the file.
TEST(BadInput, AWorkingFolderThatWasDeletedIsSaidAtEachReload) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("folder-deleted");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("folder-deleted");
    std::filesystem::remove_all(tovu.directory().path());
    const std::string expected =
        "Error : main.fx(1,1): error X9000: cannot open file 'main.fx': No such file or "
        "directory; the working folder " +
        tovu.directory().path() + " has been deleted";
    for (int reload = 1; reload <= 2; ++reload) {
        tovu.desktop().tapKey("F5");
        ASSERT_TRUE(tovu.waitForConsoleLines(expected, reload)) << tovu.report("folder-deleted");
    }
}

}  // namespace
}  // namespace tovu::test
