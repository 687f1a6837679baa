#include "app/main.h"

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

int main(int, char**) {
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
