// One table of argument cases for every device behind gfx/d3d9.h: the unit
// tests run it against the fake device, the gl tests against the GL
// device, so that neither is laxer or stricter than the other where
// Direct3D 9 itself decides. Expected results are Direct3D 9's, from its
// documentation and the behaviour public conformance tests record on
// Windows (see gfx/common/d3d9_rules.cpp), never from either device.
#pragma once

#include "gfx/d3d9.h"

// The device must have a back buffer of at least 64 x 64 with a D16
// automatic depth buffer, nothing bound but the back buffer, and no scene
// begun. It is left in that state.
void expectDirect3D9ArgumentRules(IDirect3DDevice9* device);
