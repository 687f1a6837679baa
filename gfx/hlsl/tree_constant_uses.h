// How the entry point reads each constant, from glslang's tree of the
// source as written (before the optimizer turns a branch into a select):
// whether an int only counts loops and a bool only decides branches, which
// shader model 3 reads from int and bool registers, or whether either is
// computed with, which it reads from a float register.
#pragma once

#include <map>
#include <string>

#include "gfx/hlsl/declared_globals.h"

namespace glslang {
class TIntermediate;
}

// By name: globals of the constant block and uniform parameters of the
// entry point. A constant the entry never reads is not in the map.
std::map<std::string, ConstantUse> constantUses(glslang::TIntermediate& intermediate, const std::string& entryPoint);
