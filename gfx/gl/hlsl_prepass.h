// Direct3D 9 era HLSL as authors wrote it, made into what glslang's HLSL
// front end accepts, keeping every line where it was so that messages point
// at the author's own lines:
//  - a UTF-8 byte-order mark is dropped;
//  - effect syntax (texture declarations, sampler_state blocks, technique and
//    pass blocks, annotations) is blanked out: tovu binds by register;
//  - `fixed` types are `half`;
//  - an untyped `sampler` is typed by its use (tex3D makes it sampler3D);
//  - float globals without register(cN) get the lowest free registers, never
//    one an explicit register holds; int and bool globals, which have
//    register files of their own that tovu never sets, become static at
//    their defaults so that the float registers stay one array.
#pragma once

#include <string>
#include <vector>

// Shared by the files of one compile, so that globals of an include do not
// land on registers that the main file holds.
struct PrepassContext {
    std::vector<bool> takenRegisters;  // c registers, by index
};

std::string prepassHlsl(const std::string& text, const std::string& fileName,
                        PrepassContext* context);
