// Compiles ahead of their calls: a load's entry points run at once, kept
// results are taken while the files read the same, a save starts the next
// load's compiles. None of it may show but in time: each call gives what a
// compile of the files as they read at that call gives.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "d3dx_test_support.h"
#include "gfx/common/reload_stages.h"

namespace {

using namespace std::chrono_literals;

// A load of the program's kind: two entry points of one file, the colour
// from an include.
std::string shaders(const std::string& finalBody) {
    return "#include \"colour.fxh\"\n"
           "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return COLOUR; }\n"
           "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { " +
           finalBody + " }\n";
}

// Both entry points, as a load asks for them; the second one's result.
Compiled load() {
    Compiled scene = compileFile("main.fx", "ps_main", "ps_3_0");
    EXPECT_EQ(scene.hr, D3D_OK) << scene.messages;
    return compileFile("main.fx", "ps_main_f", "ps_3_0");
}

// Milliseconds of glslang that compiles in this process were told of since
// the last call: none when no compile ran.
double glslangSinceLastLook() { return takeReloadStageTimes()[ReloadStage::glslang]; }

TEST(CompileAhead, EachCallGivesTheFilesAsTheyReadAtThatCall) {
    ScratchDirectory scratch;
    scratch.write("colour.fxh", "#define COLOUR float4(1, 0, 0, 1)\n");
    scratch.write("main.fx", shaders("return 0.5;"));
    ASSERT_EQ(load().hr, D3D_OK);

    struct Case {
        const char* what;
        const char* file;
        std::string text;
        const char* message;  // where the call's error must be; "" for none
    };
    const Case cases[] = {
        {"the file itself", "main.fx", shaders("return missing;"), "main.fx(3,"},
        {"an include", "colour.fxh", "#define COLOUR float4(1, 0, 0, 1)\nstatic float broken = missing;\n",
         "colour.fxh(2,"},
        {"back as it was", "colour.fxh", "#define COLOUR float4(1, 0, 0, 1)\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.write("colour.fxh", "#define COLOUR float4(1, 0, 0, 1)\n");
        scratch.write("main.fx", shaders("return 0.5;"));
        // ps_main starts ps_main_f ahead on the files as they read now ...
        Compiled scene = compileFile("main.fx", "ps_main", "ps_3_0");
        // ... and they change before ps_main_f is asked for.
        scratch.write(c.file, c.text);
        Compiled final = compileFile("main.fx", "ps_main_f", "ps_3_0");
        EXPECT_EQ(scene.hr, D3D_OK) << scene.messages;
        if (*c.message) {
            EXPECT_NE(final.hr, D3D_OK);
            EXPECT_EQ(firstLine(final.messages).rfind(c.message, 0), 0u) << final.messages;
            EXPECT_NE(firstLine(final.messages).find(": error X"), std::string::npos) << final.messages;
        } else {
            EXPECT_EQ(final.hr, D3D_OK) << final.messages;
        }
    }
}

TEST(CompileAhead, FilesThatReadTheSameKeepTheirByteCodeAndMessages) {
    ScratchDirectory scratch;
    scratch.write("colour.fxh", "#define COLOUR float4(0, 1, 0, 1)\n");
    // A warning, so that the messages are compared as well as the code.
    scratch.write("main.fx", shaders("float2 t = float4(uv, 0, 1); return t.x;"));
    Compiled first = load();
    ASSERT_EQ(first.hr, D3D_OK) << first.messages;
    ASSERT_FALSE(first.messages.empty());
    glslangSinceLastLook();
    // Saved again with the same bytes, as an editor's save without a change.
    scratch.write("main.fx", shaders("float2 t = float4(uv, 0, 1); return t.x;"));
    Compiled again = load();
    EXPECT_EQ(glslangSinceLastLook(), 0.0) << "the files read the same: nothing is compiled again";
    EXPECT_EQ(again.hr, first.hr);
    EXPECT_EQ(again.code, first.code);
    EXPECT_EQ(again.messages, first.messages);
}

TEST(CompileAhead, ASaveStartsTheNextLoadsCompilesBeforeItAsks) {
    ScratchDirectory scratch;
    scratch.write("colour.fxh", "#define COLOUR float4(0, 0, 1, 1)\n");
    scratch.write("main.fx", shaders("return 0.25;"));
    ASSERT_EQ(load().hr, D3D_OK);
    glslangSinceLastLook();
    scratch.write("main.fx", shaders("return 0.75;"));
    // The save's compiles run with no call; wait until they have told of
    // their stages and gone quiet.
    double compiled = 0;
    for (auto quietSince = std::chrono::steady_clock::now(), giveUp = quietSince + 20s;
         std::chrono::steady_clock::now() < giveUp;) {
        double more = glslangSinceLastLook();
        if (more > 0) quietSince = std::chrono::steady_clock::now();
        compiled += more;
        if (compiled > 0 && std::chrono::steady_clock::now() - quietSince > 1s) break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_GT(compiled, 0.0) << "no compile ran after the save";
    Compiled final = load();
    EXPECT_EQ(glslangSinceLastLook(), 0.0) << "the load compiled what the save had compiled";
    ASSERT_EQ(final.hr, D3D_OK) << final.messages;
    // The save's text, not the one before it.
    EXPECT_EQ(glslOf(final).source.find("0.25"), std::string::npos);
    EXPECT_NE(glslOf(final).source.find("0.75"), std::string::npos);
}

}  // namespace
