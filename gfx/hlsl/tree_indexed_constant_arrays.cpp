#include "gfx/hlsl/tree_indexed_constant_arrays.h"

#include <glslang/MachineIndependent/localintermediate.h>

#include <map>
#include <set>
#include <vector>

namespace {

// SPIR-V holds an instruction in at most 65,535 words: a constant array of
// more elements than that cannot be written, and glslang writes it anyway.
constexpr long long kMostElements = 65000;

// Registers of one value of the type: a register a vector or scalar, one a
// column of a matrix (a row when row_major), a struct the sum of its
// members, an array its elements' times their count.
long long registersOf(const glslang::TType& type) {
    long long count = 1;
    if (type.isArray()) {
        glslang::TType element(type, 0);
        count = std::max(1, type.getOuterArraySize()) * registersOf(element);
    } else if (type.isStruct()) {
        count = 0;
        for (const glslang::TTypeLoc& member : *type.getStruct()) count += registersOf(*member.type);
    } else if (type.isMatrix()) {
        count = type.getQualifier().layoutMatrix == glslang::ElmRowMajor ? type.getMatrixRows() : type.getMatrixCols();
    }
    return count;
}

bool heldInConstantRegisters(const glslang::TType& type) {
    glslang::TStorageQualifier storage = type.getQualifier().storage;
    return type.isArray() && (storage == glslang::EvqConst || storage == glslang::EvqGlobal);
}

// The arrays indexed at run time, by symbol, and every array declared.
class ArrayUses : public glslang::TIntermTraverser {
public:
    std::map<long long, glslang::TIntermSymbol*> indexed;   // id -> a use
    std::vector<glslang::TIntermTyped*> indexedConstants;   // folded constant arrays indexed at run time
    std::map<long long, glslang::TIntermSymbol*> declared;  // id -> its first symbol seen

    bool visitBinary(glslang::TVisit, glslang::TIntermBinary* node) override {
        if (node->getOp() != glslang::EOpIndexIndirect) return true;
        glslang::TIntermTyped* array = node->getLeft();
        if (glslang::TIntermSymbol* symbol = array->getAsSymbolNode()) {
            if (heldInConstantRegisters(symbol->getType())) indexed.emplace(symbol->getId(), symbol);
        } else if (array->getAsConstantUnion() && array->getType().isArray()) {
            indexedConstants.push_back(array);
        }
        return true;
    }
    void visitSymbol(glslang::TIntermSymbol* symbol) override {
        if (symbol->getType().isArray()) declared.emplace(symbol->getId(), symbol);
    }
};

}  // namespace

bool refuseArraysBeyondTheConstantRegisters(glslang::TIntermediate& intermediate, int floatConstants,
                                            const std::string& profileName, const std::string& fallbackFile,
                                            CompileMessages* messages) {
    if (!intermediate.getTreeRoot()) return true;
    ArrayUses uses;
    intermediate.getTreeRoot()->traverse(&uses);
    bool fits = true;
    auto refuse = [&](const glslang::TSourceLoc& at, const std::string& text) {
        std::string file = at.name ? at.name->c_str() : fallbackFile;
        messages->error(file, at.line > 0 ? at.line : 1, at.column > 0 ? at.column : 1, text);
        fits = false;
    };
    for (const auto& entry : uses.declared) {
        const glslang::TType& type = entry.second->getType();
        if (type.getCumulativeArraySize() > kMostElements)
            refuse(entry.second->getLoc(), "'" + std::string(entry.second->getName().c_str()) + "': an array of " +
                                               std::to_string(type.getCumulativeArraySize()) +
                                               " elements is more than tovu can compile (at most " +
                                               std::to_string(kMostElements) + ")");
    }
    auto tooLarge = [&](const glslang::TType& type) { return registersOf(type) > floatConstants; };
    const std::string exceeded = "maximum " + profileName + " constant register index (" +
                                 std::to_string(floatConstants) +
                                 ") exceeded - Try reducing number of constants referenced";
    for (const auto& entry : uses.indexed) {
        if (!tooLarge(entry.second->getType())) continue;
        auto declaration = uses.declared.find(entry.first);
        glslang::TIntermSymbol* at = declaration != uses.declared.end() ? declaration->second : entry.second;
        refuse(at->getLoc(), "'" + std::string(at->getName().c_str()) + "': " + exceeded);
    }
    // glslang folds a const array into a copy of its values where it is
    // read; the copy shares them with the declaration's symbol.
    std::set<const glslang::TIntermSymbol*> refused;
    for (glslang::TIntermTyped* constant : uses.indexedConstants) {
        if (!tooLarge(constant->getType())) continue;
        const glslang::TConstUnionArray& values = constant->getAsConstantUnion()->getConstArray();
        const glslang::TIntermSymbol* declaration = nullptr;
        for (const auto& entry : uses.declared)
            if (entry.second->getConstArray().size() == values.size() && entry.second->getConstArray() == values)
                declaration = entry.second;
        if (!declaration) refuse(constant->getLoc(), exceeded);
        else if (refused.insert(declaration).second)
            refuse(declaration->getLoc(), "'" + std::string(declaration->getName().c_str()) + "': " + exceeded);
    }
    return fits;
}
