// One frame as the program draws it: its own renderFrame (the hot keys, the
// clock, the constant block, both passes, Present) on the workload's device
// and resources.
#pragma once

#include "bench/frame_workload.h"

// The program's device and resource set are the workload's until
// takeFrameWorkloadBack; the workload keeps the references.
void lendFrameWorkloadToProgram(const FrameWorkload& workload);
void takeFrameWorkloadBack();

// c0.x is seconds; filter is D3DTEXF_NONE or D3DTEXF_LINEAR, as F6 leaves it.
void drawProgramFrame(const float (&constants)[64][4], DWORD filter);
