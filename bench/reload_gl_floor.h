// The floor of the reload benchmark: what a reload cannot do without. The
// three entry points go through glslang, SPIRV-Cross and GL in this process
// with no pre-pass, no helper process, no reflection beyond what linking
// needs, either one after the other or all three at once on threads of their
// own (glslang and SPIRV-Cross keep nothing between compiles; GL stays on
// the context's thread). The volume is a 64^3 GL_R16 chain, each level drawn
// by one instanced draw into a 2D target of the same format and moved into
// the level through a pixel buffer. It shares the device's GL context and
// tells the device so.
#pragma once

#include <string>
#include <vector>

#include "gfx/common/reload_stages.h"
#include "gfx/d3d9.h"

struct ReloadFloor;

// anchor: any texture of the device, through which its context is reached.
// Null with the reason in *why.
ReloadFloor* openReloadFloor(IDirect3DBaseTexture9* anchor, std::string* why);
void closeReloadFloor(ReloadFloor* floor);

// One reload of shaderFile: the previous programs and volume go, the three
// compiles and the fill run, and GL has finished when it returns. Each
// stage's time is added to *stages.
bool reloadGlFloor(ReloadFloor* floor, const std::string& shaderFile, bool compilesAtOnce, ReloadStageTimes* stages,
                   std::string* why);

// The first frame with the new programs, as the program draws it: the scene
// into a 1280 x 1024 float target, the final pass into the window, the
// swap; noiseTexture is the GL name of the device's noise texture.
void drawGlFloorFirstFrame(ReloadFloor* floor, unsigned noiseTexture);

// The floor's volume, level by level, one float per texel as GL reads R16.
bool readFloorVolume(ReloadFloor* floor, std::vector<std::vector<float>>* levels);
