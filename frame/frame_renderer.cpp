#include "frame/frame_renderer.h"

#include <cstdio>

#include "frame/hot_keys.h"
#include "resources/graphics_context.h"
#include "resources/resource_set.h"
#include "resources/shader_set.h"

#ifdef _WIN32
static const char sceneRefusedLine[] = "\x82\xB5\x82\xC1\x82\xCF\x82\xA2\n";
#else
static const char sceneRefusedLine[] = "しっぱい\n";
#endif

static const DWORD quadVertexFormat = D3DFVF_XYZRHW | D3DFVF_TEX1;

INT filterEnabled = 0;
FrameClock frameClock;
PixelConstantBlock pixelConstantBlock;
const FullScreenQuad fullScreenQuad = {{
    {-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
    {1279.5f, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
    {-0.5f, 1023.5f, 0.0f, 1.0f, 0.0f, 1.0f},
    {1279.5f, 1023.5f, 0.0f, 1.0f, 1.0f, 1.0f},
}};

static void pollHotKeys() {
    const DWORD* previousFrameTime = frameClock.started ? &frameClock.lastTick : NULL;
    if (readKeyPress(&hotKeys.reload, previousFrameTime)) {
        loadShaderSet();
    }
    if (readKeyPress(&hotKeys.filter, previousFrameTime)) {
        filterEnabled = filterEnabled == 0 ? 1 : 0;
    }
}

static DWORD readClock() {
    if (!frameClock.started) {
        frameClock.started = TRUE;
        frameClock.lastTick = timeGetTime();
    }
    return timeGetTime();
}

// After the upload, so the shaders see the time of the previous drawn frame.
// The unsigned difference stays small across the wrap at 2^32.
static void advanceClock(DWORD now) {
    FLOAT elapsed = (FLOAT)(DWORD)(now - frameClock.lastTick);
    pixelConstantBlock.registers[0].x = pixelConstantBlock.registers[0].x + elapsed / 1000.0f;
    frameClock.lastTick = now;
}

static void setFilters(IDirect3DDevice9* device) {
    DWORD filter = filterEnabled != 0 ? D3DTEXF_LINEAR : D3DTEXF_NONE;
    for (DWORD sampler = 0; sampler < 3; ++sampler) {
        device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
        device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, filter);
    }
}

static void drawQuadInto(IDirect3DDevice9* device, IDirect3DSurface9* target) {
    device->SetRenderTarget(0, target);
    // NOTE: the stencil is named though the D16 surface has none; the device
    // refuses such a clear and its result is not read.
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    device->SetFVF(quadVertexFormat);
}

static void drawQuad(IDirect3DDevice9* device) {
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, fullScreenQuad.vertices, sizeof(QuadVertex));
}

// A partly loaded set skips the passes whose handles are missing rather than
// hand the device a null target or shader.
static void drawPasses(IDirect3DDevice9* device) {
    if (resourceSet.sceneSurface) {
        drawQuadInto(device, resourceSet.sceneSurface);
        drawQuad(device);
    }
    if (resourceSet.backBufferSurface && resourceSet.finalPixelShader && resourceSet.sceneTexture) {
        drawQuadInto(device, resourceSet.backBufferSurface);
        device->SetTexture(0, resourceSet.sceneTexture);
        device->SetPixelShader(resourceSet.finalPixelShader);
        drawQuad(device);
    }
}

void renderFrame() {
    pollHotKeys();
    drawFrame();
}

void drawFrame() {
    if (resourceSet.scenePixelShader == NULL) {
        return;
    }
    IDirect3DDevice9* device = graphicsContext.device;
    if (device->BeginScene() != D3D_OK) {
        printf("%s", sceneRefusedLine);
        fflush(stdout);
    } else {
        DWORD now = readClock();
        setFilters(device);
        device->SetPixelShaderConstantF(0, &pixelConstantBlock.registers[0].x, 64);
        device->SetPixelShader(resourceSet.scenePixelShader);
        advanceClock(now);
        drawPasses(device);
    }
    device->EndScene();
    device->Present(NULL, NULL, NULL, NULL);
}
