// Direct3D 9 era HLSL, as the preprocessor made it of what authors wrote
// (text_preprocess.h), made into what glslang's HLSL front end accepts,
// keeping every line where it was so that messages point at the author's
// own lines (its #line directives name the files):
//  - a UTF-8 byte-order mark is dropped (the compile drops it before the
//    preprocessor; a text given here directly may still have one);
//  - effect syntax (texture declarations, sampler_state blocks and state
//    blocks without it, technique and pass blocks, annotations) is blanked
//    out: tovu binds by register;
//  - `fixed` types are `half`;
//  - an untyped `sampler` is typed by its use (tex3D makes it sampler3D);
//  - a cbuffer's members become globals, a packoffset their register;
//  - register(iN) and register(bN) are taken out of the text and kept in
//    the context, since glslang would ignore the one and read the other as
//    a binding; TEXUNITn is register(sN); a register of no file is refused;
//  - a const global without an initializer loses its const, a function its
//    const return type;
//  - the rewrites of text_prepass_rewrites.h (matrix packing, the Cg-style
//    dialect, loop variables, constructors assigned to, texture objects).
// It reads the text's tokens once and walks them once: the declarations at
// the top level are read where each begins, as far as its head (a
// function's body is walked, not read ahead), and every rewrite is a
// handler of the one walk; the missing-';' check
// (text_missing_semicolons.h) walks with them.
// Where globals go in the register files is decided after the compile, from
// what the entry reads (spirv_register_allocation.h).
#pragma once

#include <map>
#include <string>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/text_places.h"
#include "gfx/hlsl/text_warning_pragmas.h"

struct SemicolonReports;

// Where a global is declared (glslang keeps no position for a sampler, and
// messages about a global point at its declaration), and the registers of
// the int and bool files it names, which glslang does not keep.
struct PrepassDeclaration {
    std::string file;
    int line = 1, column = 1;
    int intRegister = -1, boolRegister = -1;
    int samplerRegister = -1;  // register(sN) or TEXUNITn, of a global or a parameter
};

// Shared by the files of one compile.
struct PrepassContext {
    // What the pre-pass is given:
    bool rowMajorMatrices = false;  // D3DXSHADER_PACKMATRIX_ROWMAJOR
    // Where the preprocessor placed tokens away from where they were read.
    PreprocessedColumns preprocessedColumns;
    // Where the missing-';' check reports; null: no check.
    SemicolonReports* semicolons = nullptr;

    // What it finds:
    std::map<std::string, PrepassDeclaration> globals;  // by name; a later declaration wins
    // Where each semantic (upper case, as written) first stands after a ':'.
    std::map<std::string, PrepassDeclaration> semantics;
    CompileMessages messages;  // what the era's compiler refused that glslang would take
    // glslang's places in the text it returns, mapped to the author's.
    ParsedPlaces parsedPlaces;
    // What the file's #pragma warning say of the compile's warnings.
    WarningPragmas warningPragmas;
};

// `fileName` names the text up to its first #line that names a file.
std::string prepassHlsl(const std::string& text, const std::string& fileName, PrepassContext* context);
