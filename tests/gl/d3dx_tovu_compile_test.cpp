// tovu-compile as an editor runs it: messages on standard error, the GLSL on
// standard output with --glsl, exit 0 only for valid byte code.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "d3dx_test_support.h"

namespace {

struct ToolRun {
    int status;
    std::string output;  // standard output and standard error, in that order
    size_t standardOutputSize;
};

// environment: "NAME=value ..." put before the tool, or "".
ToolRun runTool(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + " " + TOVU_COMPILE_TOOL + " " + arguments + " 2>/tmp/tovu-compile-stderr-" +
                          std::to_string(getpid());
    ToolRun run{-1, "", 0};
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.standardOutputSize = run.output.size();
    std::string errors = "/tmp/tovu-compile-stderr-" + std::to_string(getpid());
    if (FILE* file = fopen(errors.c_str(), "r")) {
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) run.output.append(chunk, got);
        fclose(file);
    }
    std::remove(errors.c_str());
    return run;
}

TEST(TovuCompile, JudgesTheFixturesAsTheProgramDoes) {
    InShaderDirectory here;
    const struct {
        const char* arguments;
        int status;
        const char* output;  // exact
    } cases[] = {
        {"effect_file.fx ps_main ps_3_0", 0, ""},
        {"era_idioms.fx ps_main ps_3_0", 0, ""},
        {"mixed_constants.fx ps_main ps_3_0", 0, ""},
        {"includes.fx ps_main ps_3_0", 0, ""},
        {"texture_shader.fx ts_size tx_1_0", 0, ""},
        {"broken_effect.fx ps_main ps_3_0", 1,
         "broken_effect.fx(9,27): error X3004: undeclared identifier 'missing'\n"},
        {"broken_include.fx ps_main ps_3_0", 1,
         "lib/broken.fxh(3,31): error X3004: undeclared identifier 'undeclaredScale'\n"},
        {"era_idioms.fx ps_mian ps_3_0", 1, "era_idioms.fx(1,1): error X3501: 'ps_mian': entrypoint not found\n"},
    };
    for (const auto& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

// With only the file, the three entry points the program loads, each fault
// said once even where the three compiles share it.
TEST(TovuCompile, AFileAloneIsCheckedAsTheProgramLoadsIt) {
    ScratchDirectory scratch;
    const std::string entries =
        "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return SCENE; }\n"
        "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return 1; }\n"
        "float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR { return p.x; }\n";
    scratch.write("main.fx", "#define SCENE 0.5\n" + entries);
    scratch.write("no_texture_shader.fx", "#define SCENE 0.5\n" + entries.substr(0, entries.rfind("float4 ts_main")));
    scratch.write("broken.fx", "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return fog; }\n");
    scratch.write("host_macro.fx", entries);
    scratch.write("writes_a_global.fx",
                  "float4 Tint;\nfloat4 ps_main(float2 uv : TEXCOORD0) : COLOR { Tint.a = 1; return Tint; }\n" +
                      entries.substr(entries.find("float4 ps_main_f")));
    const struct {
        const char* arguments;
        int status;
        const char* output;  // exact
    } cases[] = {
        {"main.fx", 0, ""},
        {"no_texture_shader.fx", 1, "no_texture_shader.fx(1,1): error X3501: 'ts_main': entrypoint not found\n"},
        {"broken.fx", 1, "broken.fx(1,58): error X3004: undeclared identifier 'fog'\n"},
        {"host_macro.fx", 1, "host_macro.fx(1,56): error X3004: undeclared identifier 'SCENE'\n"},
        {"-D SCENE=0.5 host_macro.fx", 0, ""},
        {"-DSCENE host_macro.fx", 0, ""},
        {"-D 'SCENE=float4(uv, 0, 1)' host_macro.fx ps_main ps_3_0", 0, ""},
        {"writes_a_global.fx", 1,
         "writes_a_global.fx(2,49): error X3025: global variables are implicitly constant, enable compatibility mode "
         "to allow modification\n"},
        {"--backwards-compatibility writes_a_global.fx", 0, ""},
    };
    for (const auto& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

TEST(TovuCompile, HelpIsUsageOnStandardOutputAndAWrongCommandLineIsRefused) {
    InShaderDirectory here;
    ToolRun help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: tovu-compile ", 0), 0u) << help.output;
    EXPECT_EQ(help.standardOutputSize, help.output.size()) << "all of it on standard output";
    for (const char* arguments : {"", "era_idioms.fx ps_main", "-D", "-D 2X era_idioms.fx", "--glsl era_idioms.fx",
                                  "--frobnicate era_idioms.fx"}) {
        ToolRun run = runTool(arguments);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_EQ(run.output.rfind("usage: tovu-compile ", 0), 0u) << arguments << ": " << run.output;
    }
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// Output asked for and lost (a closed standard output, a full disk) is the
// tool's failure, said once on standard error, never exit 0.
TEST(TovuCompile, OutputThatCannotBeWrittenIsAFailureSaidOnce) {
    InShaderDirectory here;
    const struct {
        const char* arguments;
        const char* why;
    } cases[] = {
        {"--version >&-", "standard output is closed"},
        {"--help >/dev/full", "No space left on device"},
        {"era_idioms.fx ps_main ps_3_0 --glsl >/dev/full", "No space left on device"},
        {"era_idioms.fx ps_main ps_3_0 --glsl >&-", "standard output is closed"},
    };
    for (const auto& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.output, std::string("tovu-compile: the output could not be written: ") + c.why + "\n")
            << c.arguments;
    }
    EXPECT_EQ(runTool("--version >/dev/null").status, 0) << "output thrown away on purpose is not lost";
}

// What the messages blame: the macro list given with -D, not a file named
// -1 nor the file; the line a fault is on, also where lines end in a CR
// alone; a control character of the source written out, not sent to the
// terminal.
TEST(TovuCompile, MessagesBlameWhatIsAtFault) {
    const std::string shader = "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return A; }\n";
    const std::string longValue(100000, '1');
    std::string ones = "1";
    for (int i = 1; i < 65533; ++i) ones += ",1";
    const struct {
        const char* name;
        std::string arguments;
        std::string mainFx;
        std::vector<std::string> lines;  // on standard error, in order
    } cases[] = {
        {"a macro defined twice",
         "-D A=1 -D A=2",
         shader,
         {"main.fx(1,1): error X9000: macro 'A' is defined twice in the macro list, as '1' and as '2'"}},
        {"the same definition twice", "-D A=1 -D A=1", shader, {}},
        {"a comment left open",
         "-D 'A=1 /*'",
         shader,
         {"main.fx(1,1): error X9000: the definition of macro 'A' opens a comment that it does not close"}},
        {"a comment closed", "-D 'A=1 /* one */'", shader, {}},
        {"a backslash at the end",
         "-D 'A=1\\' -D B=2",
         shader,
         {"main.fx(1,1): error X9000: the definition of macro 'A' ends in a backslash, which would join the next "
          "line to it"}},
        {"a number of 100,000 digits",
         "-D A=" + longValue,
         shader,
         {"main.fx(1,1): error X9000: in the macro definitions: numeric literal too long",
          "main.fx(1,1): error X9000: in the macro definitions: numeric literal too big"}},
        {"an array longer than the compiler can hold",
         "",
         "static const float S[65533] = {" + ones +
             "};\nfloat4 ps_main(float2 uv : TEXCOORD0) : COLOR { return S[7]; }\n",
         {"main.fx(1,20): error X9000: 'S': an array of 65533 elements is more than tovu can compile (at most 65000)"}},
        {"lines ended by a CR alone",
         "",
         "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\r  float a = 1;\r  return a * fog;\r}\r",
         {"main.fx(3,14): error X3004: undeclared identifier 'fog'"}},
        {"a form feed where a statement goes",
         "-D A=1",
         "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return A; \f x }\n",
         {"main.fx(1,61): error X9000: '\\x0C': unexpected token"}},
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        scratch.write("main.fx", c.mainFx);
        ToolRun run = runTool(c.arguments + " main.fx ps_main ps_3_0");
        EXPECT_EQ(linesOf(run.output), c.lines) << c.name;
        EXPECT_EQ(run.status, c.lines.empty() ? 0 : 1) << c.name;
    }
}

// Depth that took glslang's stack (in the helper) or the GL driver's (in the
// tool's own process) and ended in a crash: expressions compile on the
// helper's larger stack; statements stop at their limit, at the line of the
// first one too deep, before the driver sees them.
TEST(TovuCompile, DeepExpressionsCompileAndDeepStatementsStopAtTheFirstOneTooDeep) {
    auto repeated = [](const std::string& text, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += text;
        return all;
    };
    // The sanitizers make glslang several times slower: a fifth of each
    // depth keeps those compiles inside the helper's time limit on a loaded
    // machine (the full depths are the plain build's, which crashed on them).
#ifdef TOVU_SANITIZE
    const int scale = 5;
#else
    const int scale = 1;
#endif
    std::string sum = "uv.x";
    for (int i = 1; i < 15000 / scale; ++i) sum += "+uv.x";
    const std::string head = "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { ";
    const struct {
        const char* name;
        std::string mainFx;
        std::vector<std::string> lines;
    } cases[] = {
        {"a sum of 15,000 terms", head + "return " + sum + "; }\n", {}},
        {"5,000 nested parentheses",
         head + "return " + repeated("(", 5000 / scale) + "1" + repeated(")", 5000 / scale) + "; }\n",
         {}},
        {"20,000 chained swizzles",
         head + "float4 v = uv.xyxy; return v" + repeated(".yxwz", 20000 / scale) + "; }\n",
         {}},
        {"256 nested ifs",
         head + "float a = 0;\n" + repeated("if (uv.x > 0.5) {\n", 256) + "a = 1;\n" + repeated("}\n", 256) +
             "return a; }\n",
         {}},
        {"2,000 nested ifs",
         head + "float a = 0;\n" + repeated("if (uv.x > 0.5) {\n", 2000 / scale) + "a = 1;\n" +
             repeated("}\n", 2000 / scale) + "return a; }\n",
         {"main.fx(258,1): error X9000: statements nested more than 256 deep (if, for, while, do, switch): tovu "
          "stops here, as the GL driver's compiler would run out of stack"}},
        {"2,000 nested loops",
         head + "float a = 0;\n" + repeated("for (int i = 0; i < 2; i++) {\n", 2000 / scale) + "a += 1;\n" +
             repeated("}\n", 2000 / scale) + "return a; }\n",
         {"main.fx(258,1): error X9000: statements nested more than 256 deep (if, for, while, do, switch): tovu "
          "stops here, as the GL driver's compiler would run out of stack"}},
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        scratch.write("main.fx", c.mainFx);
        ToolRun run = runTool("main.fx ps_main ps_3_0");
        EXPECT_EQ(linesOf(run.output), c.lines) << c.name;
        EXPECT_EQ(run.status, c.lines.empty() ? 0 : 1) << c.name;
    }
}

// A parse that goes deeper than the compiler takes (parentheses, operators,
// blocks, initializer braces or assignments inside one another, 10,000
// levels with the statement) stops with one error at the token that goes
// too deep: 100,000 nested parentheses ran glslang's parser out of the
// helper's stack, and "the compiler crashed on this file" said nothing of
// where. Each fixture is one line of 300,000 to a million levels.
TEST(TovuCompile, ParsesThatGoTooDeepStopAtTheTokenThatDoes) {
    auto repeated = [](const std::string& text, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += text;
        return all;
    };
    const std::string head = "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { ";
    const std::string tooDeep =
        "error X9000: nested more than 10000 levels deep (parentheses, operators, statements "
        "or initializer braces): the compile stops here";
    const struct {
        const char* name;
        std::string before;  // on the line, after the head and before the levels
        std::string level;   // one level, repeated
        std::string after;
        int count;
        int deepest;  // the level that is too deep: the statement is one
    } cases[] = {
        {"parentheses", "return ", "(", "1" + repeated(")", 300000) + "; }", 300000, 10000},
        {"unary minuses", "return ", "- ", "uv.x; }", 1000000, 10000},
        {"blocks", "", "{", repeated("}", 300000) + " return 1; }", 300000, 10001},
        {"initializer braces", "float a[1] = ", "{", "1" + repeated("}", 300000) + "; return a[0]; }", 300000, 10000},
        {"chained assignments", "float a = 0; return ", "a = ", "1; }", 1000000, 10000},
        {"calls", "return ", "sin(", "uv.x" + repeated(")", 300000) + "; }", 300000, 10000},
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        scratch.write("main.fx", head + c.before + repeated(c.level, c.count) + c.after + "\n");
        ToolRun run = runTool("main.fx ps_main ps_3_0");
        size_t column = head.size() + c.before.size() + size_t(c.deepest - 1) * c.level.size() + 1;
        EXPECT_EQ(linesOf(run.output),
                  std::vector<std::string>{"main.fx(1," + std::to_string(column) + "): " + tooDeep})
            << c.name;
        EXPECT_EQ(run.status, 1) << c.name;
    }
    // Just short of the limit, the parse goes on.
    scratch.write("main.fx", head + "return " + repeated("(", 9998) + "uv.x" + repeated(")", 9998) + "; }\n");
    ToolRun run = runTool("main.fx ps_main ps_3_0");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 0);
}

TEST(TovuCompile, GlslIsWhatTheDeviceCompiles) {
    InShaderDirectory here;
    ToolRun run = runTool("era_idioms.fx ps_main ps_3_0 --glsl");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("#version ", 0), 0u) << run.output;
    for (const char* text :
         {"uniform sampler3D sampler_s2;", "tovu_in_VPOS = floor(tovu_FragCoord.xy);", "in vec2 in_TEXCOORD0;"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
    // A texture shader's program is the volume fill's: its inputs computed
    // from the texel the fill draws.
    run = runTool("texture_shader.fx ts_position tx_1_0 --glsl");
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"flat in int tovu_slice;", "uniform vec3 tovu_texel_size;", "tovu_in_POSITION = "})
        EXPECT_NE(run.output.find(text), std::string::npos) << text << " in\n" << run.output;
    EXPECT_EQ(run.output.find(" in vec3 "), std::string::npos) << "nothing interpolated:\n" << run.output;
}

// The verdict is the device's: byte code that the device would refuse
// (here for reading a register past c223) fails the tool too, with a line
// the editor can show.
TEST(TovuCompile, WhatTheDeviceRefusesFails) {
    ScratchDirectory scratch;
    scratch.write("far.fx",
                  "float4 far : register(c250);\n"
                  "float4 main(float2 uv : TEXCOORD0) : COLOR { return far; }\n");
    ToolRun run = runTool(scratch.path() + "/far.fx main ps_3_0");
    EXPECT_EQ(run.status, 1);
    std::string offending;
    EXPECT_TRUE(editorForm(run.output, &offending)) << offending;
    EXPECT_NE(run.output.find("far.fx("), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(": error X9000: "), std::string::npos) << run.output;
}

// Where no GL driver can be had (here: glvnd finds no EGL vendor), the
// compiler's verdict stands and one warning says that the device's was not
// asked.
TEST(TovuCompile, WithoutADriverSaysItDidNotAsk) {
    InShaderDirectory here;
    ToolRun run = runTool("era_idioms.fx ps_main ps_3_0", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("era_idioms.fx(1,1): warning X9000: not checked on a GL driver", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
}

// The compile helper ends by itself once the tool is gone, so an editor that
// runs the tool finds nothing of it left soon after it has returned.
TEST(TovuCompile, ItsCompileHelperEndsAfterIt) {
    InShaderDirectory here;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // a process group of its own
    char* argv[] = {const_cast<char*>(TOVU_COMPILE_TOOL), const_cast<char*>("era_idioms.fx"),
                    const_cast<char*>("ps_main"), const_cast<char*>("ps_3_0"), nullptr};
    pid_t tool = -1;
    ASSERT_EQ(posix_spawn(&tool, TOVU_COMPILE_TOOL, nullptr, &attributes, argv, environ), 0);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The helper was started into the tool's group; soon no member is left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kill(-tool, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(kill(-tool, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
