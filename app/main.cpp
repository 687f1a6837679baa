#include "app/main.h"

#include <stdio.h>
#include <string.h>

#include "app/main_loop.h"
#include "app/window.h"
#include "resources/graphics_context.h"
#include "resources/resource_set.h"
#include "resources/shader_set.h"

static const BOOL windowed = TRUE;
static const int windowWidth = 1280;
static const int windowHeight = 1024;

HWND mainWindow;
D3DPRESENT_PARAMETERS presentParameters = {
    windowWidth,
    windowHeight,
    D3DFMT_X8R8G8B8,
    1,
    D3DMULTISAMPLE_NONE,
    0,
    D3DSWAPEFFECT_DISCARD,
    NULL,  // the focus window given to CreateDevice serves as device window
    windowed,
    TRUE,
    D3DFMT_D16,
    0,
    0,
    D3DPRESENT_INTERVAL_ONE,
};

void releaseGraphics() {
    releaseResources();
    if (graphicsContext.device) {
        graphicsContext.device->Release();
    }
    graphicsContext.device = NULL;
    if (graphicsContext.direct3d) {
        graphicsContext.direct3d->Release();
    }
    graphicsContext.direct3d = NULL;
}

static HWND createMainWindow() {
    DWORD exStyle = presentParameters.Windowed ? WS_EX_APPWINDOW | WS_EX_WINDOWEDGE : WS_EX_APPWINDOW;
    DWORD style = presentParameters.Windowed ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    // The size is the outer size, frame and caption included.
    return CreateWindowExA(exStyle, windowClassName, windowClassName, style, 0, 0, windowWidth, windowHeight, NULL,
                           NULL, windowClass.hInstance, NULL);
}

static const char usage[] =
    "usage: tovu\n"
    "  Shows the pixel shaders of main.fx, in the directory tovu is started in,\n"
    "  in a 1280x1024 window: ps_main into a float target, then ps_main_f, which\n"
    "  reads it, to the window; the texture shader ts_main fills a volume.\n"
    "  F5 compiles main.fx again (from anywhere on the desktop), F6 switches the\n"
    "  texture filtering, Escape or closing the window ends tovu.\n"
    "  --help     prints this and exits\n"
    "  --version  prints the version of tovu and exits\n"
    "  Other arguments are ignored. The manual page (man tovu) tells the rest.\n";

// A Windows program ignores its command line, and so does tovu, but for the
// two questions a user asks any command first: they are answered without
// opening a window.
static bool answerCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            fputs(usage, stdout);
        } else if (strcmp(argv[i], "--version") == 0) {
            printf("tovu %s\n", TOVU_VERSION);
        } else {
            continue;
        }
        fflush(stdout);
        return true;
    }
    return false;
}

int main(int argc, char** argv) {
    if (answerCommandLine(argc, argv)) {
        return 0;
    }
    windowClass.hInstance = GetModuleHandleA(NULL);
    if (RegisterClassExA(&windowClass) == 0) {
        return 1;
    }
    mainWindow = createMainWindow();
    if (mainWindow == NULL) {
        OutputDebugStringA("ERROR : Can't Create Window");
        return 1;
    }
    ShowWindow(mainWindow, SW_SHOW);
    UpdateWindow(mainWindow);
    if (!presentParameters.Windowed) {
        ShowCursor(FALSE);
    }

    graphicsContext.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (graphicsContext.direct3d == NULL) {
        OutputDebugStringA("ERROR : Direct3DCreate9");
        return 1;
    }
    // Only the out-pointer tells whether a usable device exists.
    graphicsContext.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mainWindow,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentParameters,
                                           &graphicsContext.device);
    if (graphicsContext.device == NULL) {
        OutputDebugStringA("ERROR : CreateDevice");
        releaseGraphics();
        return 1;
    }

    loadShaderSet();
    runMainLoop();
    releaseGraphics();
    return 0;
}
