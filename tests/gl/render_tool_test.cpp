// tovu-render from outside, with neither DISPLAY nor WAYLAND_DISPLAY, against
// the program's own frame drawn through the device on an X11 window with
// c0.x set in the program's constant block: the same pixels at any time and
// filter, the float scene target, sequences, the progress line, and every
// way a run can fail (its line, its exit code, no file left).
#include <unistd.h>

#include <cctype>
#include <cmath>

#include "frame/frame_renderer.h"
#include "gfx/gl/test_readback.h"
#include "resources/graphics_context.h"
#include "resources/noise_generator.h"
#include "resources/resource_set.h"
#include "resources/shader_set.h"
#include "tests/gl/device_test_support.h"
#include "tests/support/file_contents.h"
#include "tests/support/image_files.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

using namespace tovu::test;
using namespace std::chrono_literals;

namespace {

struct ToolRun {
    int code = -1;
    std::string output, error;
};

ToolRun runToEnd(const ProcessOptions& options) {
    ProcessRunner tool(options);
    ToolRun run;
    auto status = tool.waitForExit(120s);
    run.code = status && status->exited ? status->code : -1;
    run.output = tool.standardOutput();
    run.error = tool.standardError();
    return run;
}

// The tool in folder, as a script would start it, with no display at all,
// and the variables given. errorOnTerminal: its standard error on the
// terminal its standard output has. The file modes bind it even when the
// tests run as root.
ToolRun runTool(const TemporaryDirectory& folder, const std::vector<std::string>& arguments,
                bool errorOnTerminal = false, const std::vector<std::pair<std::string, std::string>>& variables = {}) {
    ProcessOptions options;
    options.program = TOVU_RENDER_TOOL;
    options.arguments = arguments;
    if (errorOnTerminal) {
        options.program = "/bin/sh";
        options.arguments = {"-c", "exec \"$0\" \"$@\" 2>&1", TOVU_RENDER_TOOL};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    }
    options.workingDirectory = folder.path();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.environment = variables;
    options.boundByFileModes = true;
    return runToEnd(options);
}

// Mount options of a tmpfs for the disk, in a mount namespace of its own:
// as root, or as a user with a user namespace of its own.
const char kDiskOfItsOwn[] =
    "options=$1 disk=$2 left=$3; shift 3\n"
    "mount -t tmpfs -o \"$options\" tovu-test \"$disk\" || exit 97\n"
    "\"$@\"; code=$?\n"
    "cp -a \"$disk/.\" \"$left/\"\n"
    "exit $code\n";

// The tool in folder writing to the folder disk, on which a tmpfs with the
// mount options is mounted for the tool alone; what it leaves there is
// copied into the folder left. Code 97: no tmpfs could be mounted.
ToolRun runToolOnDisk(const TemporaryDirectory& folder, const std::string& mountOptions,
                      const std::vector<std::string>& arguments) {
    ProcessOptions options;
    options.program = "/usr/bin/unshare";
    options.arguments = {"--mount", "--propagation", "private"};
    if (geteuid() != 0) options.arguments.insert(options.arguments.begin(), {"--user", "--map-root-user"});
    options.arguments.insert(options.arguments.end(), {"/bin/sh", "-c", kDiskOfItsOwn, "tovu-render-on-a-disk",
                                                       mountOptions, "disk", "left", TOVU_RENDER_TOOL});
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.workingDirectory = folder.path();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
    return runToEnd(options);
}

PngImage pngOf(const std::string& path) {
    PngImage png;
    std::string why;
    EXPECT_TRUE(readPngFile(path, &png, &why)) << why;
    return png;
}

// The program's frame on the device of this process (on the X server), its
// c0.x and filter as given, with the targets and textures of a first load.
class ProgramFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = createTestWindow(int(kWidth), int(kHeight));
        ASSERT_NE(nullptr, window_) << "no X display";
        graphicsContext.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!graphicsContext.direct3d) GTEST_SKIP() << "no GLX with core-profile contexts on this display";
        // The back buffer kept through Present, so that it can be read after
        // the frame as the tool reads it.
        D3DPRESENT_PARAMETERS parameters = presentParameters(kWidth, kHeight);
        parameters.SwapEffect = D3DSWAPEFFECT_COPY;
        graphicsContext.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                               &graphicsContext.device);
        if (!graphicsContext.device) GTEST_SKIP() << "no GL 3.3 core context on the window";
    }

    void TearDown() override {
        releaseResources();
        if (graphicsContext.device) graphicsContext.device->Release();
        if (graphicsContext.direct3d) graphicsContext.direct3d->Release();
        graphicsContext = GraphicsContext{};
        if (window_) DestroyWindow(window_);
    }

    // main.fx of folder loaded as at tovu's start (the generator at its
    // seeds), then one frame.
    void drawProgramFrame(const TemporaryDirectory& folder, float seconds, bool linear) {
        noiseGenerator = NoiseGenerator{1, 234567, 890123};
        char here[4096];
        ASSERT_NE(nullptr, getcwd(here, sizeof here));
        ASSERT_EQ(0, chdir(folder.path().c_str()));
        loadShaderSet();
        ASSERT_EQ(0, chdir(here));
        ASSERT_NE(nullptr, resourceSet.volumeTextureShader) << "the program did not load main.fx";
        pixelConstantBlock.registers[0].x = seconds;
        filterEnabled = linear ? 1 : 0;
        drawFrame();
    }

    std::vector<uint8_t> programPicture() {
        std::vector<float> rgba;
        EXPECT_TRUE(readSurfacePixels(resourceSet.backBufferSurface, &rgba));
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3) rgb.push_back(uint8_t(std::lround(rgba[i] * 255.0f)));
        return rgb;
    }

    HWND window_ = nullptr;
};

size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

TEST_F(ProgramFrameTest, TheToolDrawsTheProgramsFrameAtAnyTimeAndFilter) {
    const struct {
        const char* time;
        float seconds;
        bool linear;
    } cases[] = {{"2.5", 2.5f, false}, {"2.5", 2.5f, true}, {"37.25", 37.25f, false}};
    TemporaryDirectory folder;
    folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--time ") + c.time + (c.linear ? " --filter linear" : ""));
        ToolRun run = runTool(folder, {"--time", c.time, "--filter", c.linear ? "linear" : "none", "-o", "out.png"});
        ASSERT_EQ(0, run.code) << run.error;
        EXPECT_EQ("", run.error);
        drawProgramFrame(folder, c.seconds, c.linear);
        PngImage png = pngOf(folder.pathOf("out.png"));
        EXPECT_EQ(int(kWidth), png.width);
        EXPECT_EQ(int(kHeight), png.height);
        EXPECT_EQ(0u, differingBytes(programPicture(), png.bytes));
    }
}

TEST_F(ProgramFrameTest, TheSceneFileHoldsTheFloatSceneTargetOfTheFrame) {
    TemporaryDirectory folder;
    folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
    ToolRun run = runTool(folder, {"--time", "4", "--scene", "scene.pfm", "-o", "out.png"});
    ASSERT_EQ(0, run.code) << run.error;
    drawProgramFrame(folder, 4.0f, false);
    std::vector<float> scene;
    ASSERT_TRUE(readSurfacePixels(resourceSet.sceneSurface, &scene));
    PfmImage pfm;
    std::string why;
    ASSERT_TRUE(readPfmFile(folder.pathOf("scene.pfm"), &pfm, &why)) << why;
    ASSERT_EQ("PF4", pfm.type);
    ASSERT_EQ(scene.size(), pfm.values.size());
    size_t differing = 0;
    float largest = 0;
    const size_t row = size_t(kWidth) * 4;
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t i = 0; i < row; ++i) {
            float value = scene[y * row + i];
            differing += value != pfm.values[(kHeight - 1 - y) * row + i];
            largest = std::max(largest, value);
        }
    EXPECT_EQ(0u, differing);
    EXPECT_GT(largest, 1.0f) << "the example's scene holds values a PNG cannot";
}

TEST(RenderTool, ASequenceIsTheSingleFramesAtItsTimes) {
    TemporaryDirectory folder;
    folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
    ToolRun run = runTool(folder, {"--frames", "3", "--fps", "4", "--start", "1", "-o", "f-%02d.png"});
    ASSERT_EQ(0, run.code) << run.error;
    EXPECT_EQ("", run.error) << "no progress line when standard error is no terminal";
    EXPECT_EQ((std::vector<std::string>{"f-00.png", "f-01.png", "f-02.png", "main.fx"}), filesIn(folder.path()));
    const char* const times[] = {"1", "1.25", "1.5"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(times[k]);
        ASSERT_EQ(0, runTool(folder, {"--time", times[k], "-o", "one.png"}).code);
        PngImage single = pngOf(folder.pathOf("one.png"));
        PngImage frame = pngOf(folder.pathOf("f-0" + std::to_string(k) + ".png"));
        EXPECT_EQ(0u, differingBytes(single.bytes, frame.bytes));
    }
    EXPECT_NE(0u, differingBytes(pngOf(folder.pathOf("f-00.png")).bytes, pngOf(folder.pathOf("f-02.png")).bytes))
        << "the example moves";
}

TEST(RenderTool, ASequenceOnATerminalShowsItsProgress) {
    TemporaryDirectory folder;
    folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
    ToolRun run = runTool(folder, {"--frames", "20", "-o", "f-%d.png"}, true);
    ASSERT_EQ(0, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("20/20 frames")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("frames/s")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("s left")) << run.output;
    EXPECT_EQ(21u, filesIn(folder.path()).size());
}

// Every run that cannot do its work: one line that says why (the compiler's
// lines for a shader), its exit code, and no image left in the folder.
TEST(RenderTool, AFailedRunSaysWhyAndLeavesNoFile) {
    TemporaryDirectory folder;
    folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
    folder.writeFile("broken.fx", "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return fog; }\n");
    folder.writeFile("a-file", "");
    ASSERT_EQ(0, system(("mkdir " + folder.pathOf("locked") + " && chmod 555 " + folder.pathOf("locked")).c_str()));
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        const char* said;
        bool pictureWritten = false;  // the picture is, the scene file is not
    } cases[] = {
        {"a shader that does not compile",
         {"-o", "out.png", "broken.fx"},
         1,
         "broken.fx(1,56): error X3004: undeclared identifier 'fog'"},
        {"a missing shader file", {"-o", "out.png", "missing.fx"}, 1, "missing.fx"},
        {"a missing folder",
         {"-o", "nowhere/out.png"},
         1,
         "tovu-render: cannot write nowhere/out.png: no such folder\n"},
        {"a folder it may not write",
         {"-o", "locked/out.png"},
         1,
         "tovu-render: cannot write locked/out.png: permission denied\n"},
        {"a full disk", {"-o", "/dev/full"}, 1, "tovu-render: cannot write /dev/full: no space left on the disk\n"},
        {"a scene file it cannot write",
         {"--scene", "nowhere/s.pfm", "-o", "out.png"},
         1,
         "tovu-render: cannot write nowhere/s.pfm: no such folder\n",
         true},
        {"an unknown option", {"--fast", "-o", "out.png"}, 2, "usage: tovu-render"},
        {"no output", {"--time", "1"}, 2, "usage: tovu-render"},
        {"a time that is no number", {"--time", "soon", "-o", "out.png"}, 2, "usage: tovu-render"},
        {"a time and frames", {"--time", "1", "--frames", "2", "-o", "f-%d.png"}, 2, "usage: tovu-render"},
        {"frames with no number in the name", {"--frames", "2", "-o", "out.png"}, 2, "usage: tovu-render"},
        {"no frames", {"--frames", "0", "-o", "f-%d.png"}, 2, "usage: tovu-render"},
        {"a filter that is not one", {"--filter", "cubic", "-o", "out.png"}, 2, "usage: tovu-render"},
        {"two shader files", {"-o", "out.png", "main.fx", "broken.fx"}, 2, "usage: tovu-render"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = runTool(folder, c.arguments);
        EXPECT_EQ(c.code, run.code) << run.error;
        EXPECT_NE(std::string::npos, run.error.find(c.said)) << run.error;
        if (c.code == 1 && std::string(c.said).rfind("tovu-render: cannot", 0) == 0) {
            EXPECT_EQ(c.said, run.error) << "one line";
        }
        std::vector<std::string> left = {"a-file", "broken.fx", "locked", "main.fx"};
        if (c.pictureWritten) left.push_back("out.png");
        EXPECT_EQ(left, filesIn(folder.path()));
        EXPECT_EQ(std::vector<std::string>{}, filesIn(folder.pathOf("locked")));
        folder.removeFile("out.png");
    }
}

// A disk that fills during a write, one that fills in the middle of a
// sequence, one that is read-only: one line, exit 1, and of the files only
// whole ones left, none half written under its name or a hidden one. The
// line names the sequence's first frame that was not written; every frame
// before it is there. (Frames after it may be too, written at the same time.)
TEST(RenderTool, ADiskThatIsFullOrReadOnlyIsSaidAndLeavesOnlyWholeFiles) {
    const struct {
        const char* what;
        const char* mountOptions;
        std::vector<std::string> arguments;
        const char* said;  // the line; % stands for the number of a frame
    } cases[] = {
        {"a picture larger than the disk",
         "size=512k",
         {"-o", "disk/out.png"},
         "tovu-render: cannot write disk/out.png: no space left on the disk\n"},
        // The example's frames take about 1.4 MB each.
        {"a sequence that fills the disk",
         "size=4m",
         {"--frames", "6", "-o", "disk/f-%d.png"},
         "tovu-render: cannot write disk/f-%.png: no space left on the disk\n"},
        {"a read-only disk",
         "ro,size=4m",
         {"-o", "disk/out.png"},
         "tovu-render: cannot write disk/out.png: read-only file system\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory folder;
        folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
        ASSERT_EQ(0, system(("mkdir " + folder.pathOf("disk") + " " + folder.pathOf("left")).c_str()));
        ToolRun run = runToolOnDisk(folder, c.mountOptions, c.arguments);
        if (run.code == 97) GTEST_SKIP() << "no tmpfs could be mounted here (root, or user namespaces, needed)";
        EXPECT_EQ(1, run.code) << run.error;
        const std::string said = c.said;
        const size_t number = said.find('%');
        const bool sequence = number != std::string::npos;
        std::string told = run.error;
        int named = -1;
        if (sequence && told.size() > number && std::isdigit((unsigned char)told[number])) {
            named = std::atoi(told.c_str() + number);
            told.erase(number, told.find_first_not_of("0123456789", number) - number);
        }
        EXPECT_EQ(sequence ? said.substr(0, number) + said.substr(number + 1) : said, told) << run.error;
        const std::vector<std::string> left = filesIn(folder.pathOf("left"));
        if (sequence) {
            EXPECT_LT(left.size(), 6u);
            for (int frame = 0; frame < named; ++frame) {
                const std::string name = "f-" + std::to_string(frame) + ".png";
                EXPECT_NE(left.end(), std::find(left.begin(), left.end(), name)) << name << " is missing";
            }
        } else {
            EXPECT_EQ(std::vector<std::string>{}, left);
        }
        for (const std::string& name : left) {
            SCOPED_TRACE(name);
            EXPECT_EQ(0u, name.rfind("f-", 0)) << "a hidden file left";
            EXPECT_EQ(size_t(kWidth) * kHeight * 3, pngOf(folder.pathOf("left/" + name)).bytes.size());
        }
    }
}

// With no OpenGL to be had, or no 3.3 core context of it, the line says
// why, in EGL's words and the driver's, and nothing is written.
TEST(RenderTool, WithoutOpenGlItSaysWhatTheDriverSaid) {
    const struct {
        const char* what;
        std::pair<std::string, std::string> variable;
        std::vector<std::string> lines;  // each a part of one line of standard error, in order
    } cases[] = {
        {"no driver where Mesa looks",
         {"LIBGL_DRIVERS_PATH", "/tovu-test-no-driver-here"},
         {"Direct3DCreate9: no EGL display: ", "eglInitialize failed (EGL_NOT_INITIALIZED)",
          "the driver said: ", "/tovu-test-no-driver-here", "tovu-render: no OpenGL to render with (Direct3DCreate9)"}},
        {"no EGL vendor library",
         {"__EGL_VENDOR_LIBRARY_FILENAMES", "/tovu-test-no-vendor-here.json"},
         {"Direct3DCreate9: no EGL display: ", "tovu-render: no OpenGL to render with (Direct3DCreate9)"}},
        {"a driver below OpenGL 3.3",
         {"MESA_GL_VERSION_OVERRIDE", "3.1"},
         {"CreateDevice: the GL driver did not start in a test process: the driver refused a 3.3 core context "
          "(eglCreateContext failed (EGL_BAD_MATCH))",
          "tovu-render: no device to render with (CreateDevice)"}},
    };
    TemporaryDirectory folder;
    folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = runTool(folder, {"-o", "out.png"}, false, {c.variable});
        EXPECT_EQ(1, run.code) << run.error;
        size_t at = 0;
        for (const std::string& part : c.lines) {
            size_t found = run.error.find(part, at);
            ASSERT_NE(std::string::npos, found) << "'" << part << "' after " << at << " in:\n" << run.error;
            at = found + part.size();
        }
        EXPECT_EQ(2u, nonEmptyLines(run.error).size()) << run.error;
        EXPECT_EQ(std::vector<std::string>{"main.fx"}, filesIn(folder.path()));
    }
}

}  // namespace
