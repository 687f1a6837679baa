// The floor of the frame benchmark: the same two passes written straight in
// OpenGL 3.3, with the GLSL that our translation makes of the same shaders,
// into targets of the same formats and sizes, sampling the very textures the
// device filled, and presented by the same blit and swap. It shares the
// device's GL context (as the texture fills do) and tells the device so.
#pragma once

#include <string>
#include <vector>

#include "bench/frame_workload.h"

struct GlFloor;

// Null with the reason in *why. filter is D3DTEXF_NONE or D3DTEXF_LINEAR,
// fixed for the floor's life: the device's frame sets it every frame too,
// but only a change costs anything there. depthTest keeps Direct3D's
// default depth test over the D16 buffer, as the device must; without it
// the floor shows what that test costs.
GlFloor* openGlFloor(const FrameWorkload& workload, DWORD filter, bool depthTest, std::string* why);
void closeGlFloor(GlFloor* floor);

// Around a run of floor frames: takes the context's state over, then hands
// it back so that the device's next draw rebinds everything it needs.
void enterGlFloor(GlFloor* floor);
void leaveGlFloor(GlFloor* floor);
void drawGlFloorFrame(GlFloor* floor, const float (&constants)[64][4]);

// The floor's scene target and back buffer as floats, four per pixel, rows
// from the top as the device's read-back gives them.
void readGlFloorTargets(GlFloor* floor, std::vector<float>* scene, std::vector<float>* backBuffer);
