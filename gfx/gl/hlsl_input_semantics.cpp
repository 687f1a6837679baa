#include "gfx/gl/hlsl_input_semantics.h"

#include <glslang/MachineIndependent/localintermediate.h>

#include <cctype>

#include "gfx/gl/glsl_inputs.h"

void refuseUnknownInputSemantics(glslang::TIntermediate& intermediate, const PrepassContext& prepassed,
                                 const std::string& fallbackFile, const char* profileName, CompileMessages* messages) {
    glslang::TIntermAggregate* root =
        intermediate.getTreeRoot() ? intermediate.getTreeRoot()->getAsAggregate() : nullptr;
    if (!root || root->getSequence().empty()) return;
    glslang::TIntermAggregate* linkerObjects = root->getSequence().back()->getAsAggregate();
    if (!linkerObjects || linkerObjects->getOp() != glslang::EOpLinkerObjects) return;
    for (TIntermNode* node : linkerObjects->getSequence()) {
        glslang::TIntermSymbol* symbol = node->getAsSymbolNode();
        if (!symbol) continue;
        const glslang::TQualifier& qualifier = symbol->getType().getQualifier();
        if (qualifier.storage != glslang::EvqVaryingIn || !qualifier.semanticName) continue;
        std::string semantic = qualifier.semanticName;
        if (isPixelInputSemantic(semantic)) continue;
        std::string written = semantic;
        for (char& c : written) c = char(std::toupper(static_cast<unsigned char>(c)));
        auto position = prepassed.semantics.find(written);
        PrepassDeclaration at =
            position != prepassed.semantics.end() ? position->second : PrepassDeclaration{fallbackFile};
        messages->error(at.file.empty() ? fallbackFile : at.file, at.line, at.column, MessageCode::invalidInputSemantic,
                        "invalid " + std::string(profileName) + " input semantic '" + semantic +
                            "': an input is one of COLORn, TEXCOORDn, VPOS, VFACE, FOG, PSIZE or the other "
                            "vertex data usages (NORMALn, TANGENTn, ...), n from 0 to 15");
    }
}
