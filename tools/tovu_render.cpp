// tovu-render: the frames tovu would show, to PNG files, on a window that is
// never shown. Written as the program is, against Win32, Direct3D 9 and
// D3DX9 only: the device on a hidden window, the program's own load of the
// targets and textures and its own frame (drawFrame), whose final pass
// draws into render targets of the back buffer's size and format, read with
// GetRenderTargetData, the files saved by D3DXSaveSurfaceToFileA.
//
//   tovu-render [-D NAME[=VALUE]]... [--time SECONDS | --frames N [--fps F] [--start SECONDS]]
//               [--filter none|linear] [--scene FILE.pfm] -o OUT.png [FILE]
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "frame/frame_renderer.h"
#include "gfx/d3d9.h"
#include "gfx/d3dx9.h"
#include "resources/graphics_context.h"
#include "resources/resource_set.h"
#include "tools/frame_files.h"
#include "tools/frame_targets.h"
#include "tools/render_load.h"
#include "tools/render_options.h"
#include "tools/render_progress.h"
#include "win32/win32.h"

#ifndef TOVU_VERSION
#define TOVU_VERSION "unknown"
#endif

namespace {

const char usage[] =
    "usage: tovu-render [-D NAME[=VALUE]]... [--time SECONDS | --frames N [--fps F] [--start SECONDS]]\n"
    "                   [--filter none|linear] [--scene FILE.pfm] -o OUT.png [FILE]\n"
    "  Renders the frame tovu shows for FILE (main.fx when left out) to OUT.png,\n"
    "  1280x1024, with no display.\n"
    "  --time SECONDS    the frame whose c0.x is SECONDS (0 when left out)\n"
    "  --frames N        N frames, numbered from 0 into OUT's %d-style number\n"
    "                    (frame-%04d.png); c0.x is START + k / F in frame k\n"
    "  --fps F           frames a second of the sequence (60)\n"
    "  --start SECONDS   c0.x of the first frame (0)\n"
    "  --filter MODE     the texture filtering F6 sets in tovu: none (tovu's start) or linear\n"
    "  --scene FILE.pfm  also the float scene target of the (last) frame, four floats a pixel\n"
    "  -D NAME[=VALUE]   defines a macro for the compile (VALUE 1 when left out)\n"
    "  --help, --version\n";

const UINT frameWidth = 1280;
const UINT frameHeight = 1024;

WNDCLASSEXA renderWindowClass = {
    sizeof(WNDCLASSEXA), 0, DefWindowProcA, 0, 0, NULL, NULL, NULL, NULL, NULL, "tovu-render", NULL,
};

// tovu's presentation parameters, but for two: the back buffer is kept
// through Present (a copy swap effect) so that it can be read after the
// frame, and no frame waits for a vertical blank.
D3DPRESENT_PARAMETERS renderPresentParameters = {
    frameWidth,
    frameHeight,
    D3DFMT_X8R8G8B8,
    1,
    D3DMULTISAMPLE_NONE,
    0,
    D3DSWAPEFFECT_COPY,
    NULL,
    TRUE,
    TRUE,
    D3DFMT_D16,
    0,
    0,
    D3DPRESENT_INTERVAL_IMMEDIATE,
};

// What a failed write comes back as, in words a user can act on.
std::string reasonOf(HRESULT result) {
    if (result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return "no such folder";
    if (result == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return "permission denied";
    if (result == HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT)) return "read-only file system";
    if (result == HRESULT_FROM_WIN32(ERROR_DISK_FULL)) return "no space left on the disk";
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%08lX", (unsigned long)(DWORD)result);
    return code;
}

void sayCannotWrite(const std::string& path, HRESULT result) {
    std::fprintf(stderr, "tovu-render: cannot write %s: %s\n", path.c_str(), reasonOf(result).c_str());
}

// The window is never shown: the device needs one, the screen never sees it.
bool createDevice() {
    renderWindowClass.hInstance = GetModuleHandleA(NULL);
    if (RegisterClassExA(&renderWindowClass) == 0) return false;
    HWND window = CreateWindowExA(0, renderWindowClass.lpszClassName, "tovu-render", WS_POPUP, 0, 0, int(frameWidth),
                                  int(frameHeight), NULL, NULL, renderWindowClass.hInstance, NULL);
    if (window == NULL) return false;
    graphicsContext.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (graphicsContext.direct3d == NULL) {
        std::fprintf(stderr, "tovu-render: no OpenGL to render with (Direct3DCreate9)\n");
        return false;
    }
    // Multithreaded: the writer threads read the surfaces the device fills.
    graphicsContext.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                           &renderPresentParameters, &graphicsContext.device);
    if (graphicsContext.device == NULL) {
        std::fprintf(stderr, "tovu-render: no device to render with (CreateDevice)\n");
        return false;
    }
    return true;
}

void releaseDevice() {
    releaseResources();
    if (graphicsContext.device) graphicsContext.device->Release();
    graphicsContext.device = NULL;
    if (graphicsContext.direct3d) graphicsContext.direct3d->Release();
    graphicsContext.direct3d = NULL;
}

int writerThreadCount(long frames) {
    // The device keeps most cores busy with the draws; PNG compression of a
    // frame costs about as long as several of them.
    long cores = long(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::min(frames, std::max(2L, std::min(8L, cores / 2))));
}

// The frame's c0.x, as the block of the program holds it, then the frame.
void drawFrameAt(double seconds) {
    pixelConstantBlock.registers[0].x = FLOAT(seconds);
    drawFrame();
}

bool writeScene(const std::string& path) {
    D3DSURFACE_DESC desc = {};
    IDirect3DSurface9* copy = NULL;
    HRESULT result = resourceSet.sceneSurface ? resourceSet.sceneSurface->GetDesc(&desc) : D3DERR_INVALIDCALL;
    if (SUCCEEDED(result))
        result = graphicsContext.device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                                     D3DPOOL_SYSTEMMEM, &copy, NULL);
    if (SUCCEEDED(result)) result = graphicsContext.device->GetRenderTargetData(resourceSet.sceneSurface, copy);
    if (SUCCEEDED(result)) result = D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PFM, copy, NULL, NULL);
    if (copy) copy->Release();
    if (FAILED(result)) sayCannotWrite(path, result);
    return SUCCEEDED(result);
}

// Frame k's final pass draws into a target of its own (frame_targets.h), and
// frame k - 1 goes to the writers once frame k is drawn. The program's back
// buffer stands in the resource set again afterwards.
bool drawAndQueueFrames(const RenderOptions& options, const FrameTargets& targets, FrameFiles* files) {
    IDirect3DDevice9* device = graphicsContext.device;
    IDirect3DSurface9* backBuffer = resourceSet.backBufferSurface;
    RenderProgress progress;
    startRenderProgress(&progress, options.frames);
    std::string lastPath;
    bool queued = true;
    for (long k = 0; k < options.frames && queued; ++k) {
        std::string path = options.output;
        if (options.sequence) numberedName(options.output, k, &path);
        resourceSet.backBufferSurface = frameTarget(targets, k);
        drawFrameAt(secondsOfFrame(options, k));
        queued = k == 0 || queueFrameFile(files, device, frameTarget(targets, k - 1), k - 1, lastPath);
        lastPath = path;
        drawRenderProgress(&progress, frameFilesWritten(files));
    }
    resourceSet.backBufferSurface = backBuffer;
    long last = options.frames - 1;
    if (queued) queueFrameFile(files, device, frameTarget(targets, last), last, lastPath);
    bool written = closeFrameFiles(files);
    endRenderProgress(&progress, frameFilesWritten(files));
    return written;
}

bool renderFrames(const RenderOptions& options) {
    FrameFiles files;
    FrameTargets targets;
    IDirect3DSurface9* backBuffer = resourceSet.backBufferSurface;
    if (!openFrameTargets(&targets, graphicsContext.device, backBuffer) ||
        !openFrameFiles(&files, graphicsContext.device, backBuffer, writerThreadCount(options.frames))) {
        closeFrameFiles(&files);
        closeFrameTargets(&targets);
        std::fprintf(stderr, "tovu-render: the device made no surface to draw or read the frames into\n");
        return false;
    }
    bool written = drawAndQueueFrames(options, targets, &files);
    closeFrameTargets(&targets);
    if (!written) sayCannotWrite(files.failedPath, files.failure);
    return written && (options.sceneOutput.empty() || writeScene(options.sceneOutput));
}

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    std::string why;
    if (!parseRenderOptions(argc, argv, &options, &why)) {
        std::fprintf(stderr, "tovu-render: %s\n%s", why.c_str(), usage);
        return 2;
    }
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tovu-render %s\n", TOVU_VERSION);
        return 0;
    }
    bool rendered = createDevice() && loadRenderShaders(options.file, options.macros);
    if (rendered) {
        filterEnabled = options.linearFilter ? 1 : 0;
        rendered = renderFrames(options);
    }
    releaseDevice();
    return rendered ? 0 : 1;
}
