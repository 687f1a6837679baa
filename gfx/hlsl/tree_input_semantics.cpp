#include "gfx/hlsl/tree_input_semantics.h"

#include <glslang/MachineIndependent/localintermediate.h>

#include <cctype>
#include <set>

#include "gfx/shader_code/glsl_inputs.h"

namespace {

glslang::TIntermAggregate* linkerObjectsOf(glslang::TIntermediate& intermediate) {
    glslang::TIntermAggregate* root =
        intermediate.getTreeRoot() ? intermediate.getTreeRoot()->getAsAggregate() : nullptr;
    if (!root || root->getSequence().empty()) return nullptr;
    glslang::TIntermAggregate* last = root->getSequence().back()->getAsAggregate();
    return last && last->getOp() == glslang::EOpLinkerObjects ? last : nullptr;
}

// The entry's body in the author's text: its name and the tokens of its
// parameter list.
struct EntryText {
    std::string file;
    int line = 1, column = 1;           // its name
    std::vector<LineToken> parameters;  // with the line of each in `lines`
    std::vector<int> lines;
    int declarationLine = 0;  // of a declaration without a body that names semantics
};

// False when the text holds no body of it.
bool findEntryText(const SourceTexts& sources, const std::string& entryPoint, EntryText* out) {
    for (const FunctionName& function : functionNames(sources)) {
        if (function.name != entryPoint) continue;
        SourceView view(sources, function.file);
        size_t at = view.offset(function.line, function.column);
        if (!function.body) {
            std::string declaration = view.text().substr(at, view.text().find(';', at) - at);
            if (out->declarationLine == 0 && declaration.find(':') != std::string::npos)
                out->declarationLine = function.line;
            continue;
        }
        out->file = function.file;
        out->line = function.line;
        out->column = function.column;
        // The parameters: every token up to the ')' that closes the list.
        int depth = -1;
        for (int line = function.line; line <= view.lineCount(); ++line) {
            for (const LineToken& token : lineTokens(view.line(line))) {
                if (line == function.line && token.column <= function.column) continue;
                if (token.text == "(" && ++depth == 0) continue;
                if (token.text == ")" && depth-- == 0) return true;
                out->parameters.push_back(token);
                out->lines.push_back(line);
            }
        }
        return true;
    }
    return false;
}

}  // namespace

void refuseUnknownInputSemantics(glslang::TIntermediate& intermediate, const PrepassContext& prepassed,
                                 const std::string& fallbackFile, const char* profileName, CompileMessages* messages) {
    glslang::TIntermAggregate* linkerObjects = linkerObjectsOf(intermediate);
    if (!linkerObjects) return;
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

void refuseMissingSemantics(glslang::TIntermediate& intermediate, const SourceTexts& sources,
                            const std::string& entryPoint, const std::string& fallbackFile, CompileMessages* messages) {
    glslang::TIntermAggregate* linkerObjects = linkerObjectsOf(intermediate);
    if (!linkerObjects) return;
    EntryText entry;
    entry.file = fallbackFile;
    findEntryText(sources, entryPoint, &entry);
    std::string hint = entry.declarationLine > 0
                           ? "; only its body's semantics count, not those of its declaration (line " +
                                 std::to_string(entry.declarationLine) + ")"
                           : "";
    std::set<std::string> told;  // a struct's members name it once
    for (TIntermNode* node : linkerObjects->getSequence()) {
        glslang::TIntermSymbol* symbol = node->getAsSymbolNode();
        if (!symbol) continue;
        const glslang::TQualifier& qualifier = symbol->getType().getQualifier();
        bool input = qualifier.storage == glslang::EvqVaryingIn, output = qualifier.storage == glslang::EvqVaryingOut;
        if ((!input && !output) || qualifier.semanticName || qualifier.builtIn != glslang::EbvNone) continue;
        std::string name(symbol->getName().c_str());
        name = name.substr(0, name.find_first_of(".["));
        if (!told.insert(name).second) continue;
        if (name == "@entryPointOutput") {
            messages->error(entry.file, entry.line, entry.column, MessageCode::noResultSemantic,
                            "'" + entryPoint + "': function return value missing semantics" + hint);
            continue;
        }
        int line = entry.line, column = entry.column;
        for (size_t i = 0; i < entry.parameters.size(); ++i) {
            if (entry.parameters[i].text != name) continue;
            line = entry.lines[i];
            column = entry.parameters[i].column;
        }
        if (input)
            messages->error(entry.file, line, column, MessageCode::noInputSemantic,
                            "'" + entryPoint + "': input parameter '" + name + "' missing semantics" + hint);
        else
            messages->error(entry.file, line, column,
                            "'" + entryPoint + "': output parameter '" + name + "' missing semantics" + hint);
    }
}
