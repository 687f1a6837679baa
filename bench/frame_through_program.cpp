#include "bench/frame_through_program.h"

#include <cstring>

#include "frame/frame_renderer.h"
#include "resources/graphics_context.h"
#include "resources/resource_set.h"

void lendFrameWorkloadToProgram(const FrameWorkload& w) {
    graphicsContext = GraphicsContext{w.direct3d, w.device};
    resourceSet = ResourceSet{};
    resourceSet.scenePixelShader = w.scenePixelShader;
    resourceSet.finalPixelShader = w.finalPixelShader;
    resourceSet.sceneTexture = w.sceneTexture;
    resourceSet.sceneSurface = w.sceneSurface;
    resourceSet.backBufferSurface = w.backBufferSurface;
    resourceSet.noiseTexture = w.noiseTexture;
    resourceSet.noiseVolume = w.noiseVolume;
}

void takeFrameWorkloadBack() {
    resourceSet = ResourceSet{};
    graphicsContext = GraphicsContext{};
}

void drawProgramFrame(const float (&constants)[64][4], DWORD filter) {
    static_assert(sizeof pixelConstantBlock == sizeof constants, "c0 to c63");
    // The program advances c0.x by the wall clock after each upload; the
    // benchmark's clock is the one the floor sees too.
    std::memcpy(&pixelConstantBlock, constants, sizeof constants);
    filterEnabled = filter == D3DTEXF_LINEAR ? 1 : 0;
    renderFrame();
}
