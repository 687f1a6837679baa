// The floors of the frame benchmark: the same two passes written straight in
// OpenGL 3.3, with the GLSL that our translation makes of the same shaders,
// sampling the very textures the device filled. They share the device's GL
// context (as the texture fills do) and tell the device so.
#pragma once

#include <string>
#include <vector>

#include "bench/frame_workload.h"

struct GlFloor;

enum class FloorKind {
    // Only the work the two passes need: the scene pass into its float
    // target, the final pass straight into the window's frame buffer, the
    // swap. No depth buffer, no copy.
    strict,
    // The device's way of old: targets of the device's formats and sizes,
    // one D16 depth buffer for both with Direct3D's default depth test, the
    // final pass into a back buffer of its own that a blit copies, flipped,
    // into the window before the swap.
    backBufferWithDepthTest,
    // The same with GL's depth test off: what that test costs.
    backBuffer,
};

// Null with the reason in *why. filter is D3DTEXF_NONE or D3DTEXF_LINEAR,
// fixed for the floor's life: the device's frame sets it every frame too,
// but only a change costs anything there.
GlFloor* openGlFloor(const FrameWorkload& workload, DWORD filter, FloorKind kind, std::string* why);
void closeGlFloor(GlFloor* floor);

// Around a run of floor frames: takes the context's state over, then hands
// it back so that the device's next draw rebinds everything it needs.
void enterGlFloor(GlFloor* floor);
void leaveGlFloor(GlFloor* floor);
void drawGlFloorFrame(GlFloor* floor, const float (&constants)[64][4]);

// The floor's scene target as floats, four per pixel, rows from the top as
// the device's read-back gives them.
void readGlFloorScene(GlFloor* floor, std::vector<float>* scene);
