// One frame through our Direct3D 9 device, call for call as the program's
// frame renderer issues it once the keys are polled.
#pragma once

#include "bench/frame_workload.h"

// c0.x is seconds; filter is D3DTEXF_NONE or D3DTEXF_LINEAR, as F6 leaves it.
void drawDeviceFrame(const FrameWorkload& workload, const float (&constants)[64][4], DWORD filter);
