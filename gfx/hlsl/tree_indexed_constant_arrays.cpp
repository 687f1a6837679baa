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

// The member of the global constants that `node` reads, -1 for none.
int globalConstantMember(glslang::TIntermTyped* node) {
    glslang::TIntermBinary* member = node->getAsBinaryNode();
    if (!member || member->getOp() != glslang::EOpIndexDirectStruct) return -1;
    glslang::TIntermSymbol* block = member->getLeft()->getAsSymbolNode();
    glslang::TIntermConstantUnion* index = member->getRight()->getAsConstantUnion();
    if (!block || !index || block->getType().getBasicType() != glslang::EbtBlock ||
        block->getType().getTypeName() != "$Global")
        return -1;
    return index->getConstArray()[0].getIConst();
}

// The arrays indexed at run time, by symbol, and every array declared.
class ArrayUses : public glslang::TIntermTraverser {
public:
    std::map<long long, glslang::TIntermSymbol*> indexed;   // id -> a use
    std::vector<glslang::TIntermTyped*> indexedConstants;   // folded constant arrays indexed at run time
    std::map<long long, glslang::TIntermSymbol*> declared;  // id -> its first symbol seen
    // Global constants (uniforms) that are arrays indexed at run time: the
    // member of the block and its block.
    std::map<int, glslang::TIntermSymbol*> indexedGlobalConstants;

    bool visitBinary(glslang::TVisit, glslang::TIntermBinary* node) override {
        if (node->getOp() != glslang::EOpIndexIndirect) return true;
        glslang::TIntermTyped* array = node->getLeft();
        if (glslang::TIntermSymbol* symbol = array->getAsSymbolNode()) {
            if (heldInConstantRegisters(symbol->getType())) indexed.emplace(symbol->getId(), symbol);
        } else if (array->getAsConstantUnion() && array->getType().isArray()) {
            indexedConstants.push_back(array);
        } else if (int member = globalConstantMember(array); member >= 0 && array->getType().isArray()) {
            indexedGlobalConstants.emplace(member, array->getAsBinaryNode()->getLeft()->getAsSymbolNode());
        }
        return true;
    }
    void visitSymbol(glslang::TIntermSymbol* symbol) override {
        if (symbol->getType().isArray()) declared.emplace(symbol->getId(), symbol);
    }
};

// An array that must stand whole in the float constant registers, with
// where it is declared.
struct HeldArray {
    std::string name;  // "" for a folded constant of no declaration found
    glslang::TSourceLoc at;
    long long registers;
};

// In the order the registers are given: the global constants first, in
// their block's order, then the arrays whose values the shader holds, in
// their declarations' order.
std::vector<HeldArray> heldArrays(const ArrayUses& uses) {
    std::vector<HeldArray> held;
    for (const auto& [member, block] : uses.indexedGlobalConstants) {
        const glslang::TTypeLoc& declaration = (*block->getType().getStruct())[size_t(member)];
        held.push_back({declaration.type->getFieldName().c_str(), declaration.loc, registersOf(*declaration.type)});
    }
    std::set<const glslang::TIntermSymbol*> folded;
    std::vector<HeldArray> undeclared;
    for (const auto& [id, use] : uses.indexed) {
        auto declaration = uses.declared.find(id);
        const glslang::TIntermSymbol* at = declaration != uses.declared.end() ? declaration->second : use;
        held.push_back({at->getName().c_str(), at->getLoc(), registersOf(use->getType())});
    }
    // glslang folds a const array into a copy of its values where it is
    // read; the copy shares them with the declaration's symbol.
    for (glslang::TIntermTyped* constant : uses.indexedConstants) {
        const glslang::TConstUnionArray& values = constant->getAsConstantUnion()->getConstArray();
        const glslang::TIntermSymbol* declaration = nullptr;
        for (const auto& entry : uses.declared)
            if (entry.second->getConstArray().size() == values.size() && entry.second->getConstArray() == values)
                declaration = entry.second;
        if (!declaration) undeclared.push_back({"", constant->getLoc(), registersOf(constant->getType())});
        else if (folded.insert(declaration).second)
            held.push_back({declaration->getName().c_str(), declaration->getLoc(), registersOf(constant->getType())});
    }
    held.insert(held.end(), undeclared.begin(), undeclared.end());
    return held;
}

// Errors at a declaration's place.
class Refusals {
public:
    Refusals(const std::map<std::string, PrepassDeclaration>& globalPlaces, const std::string& fallbackFile,
             CompileMessages* messages)
        : globalPlaces_(globalPlaces), fallbackFile_(fallbackFile), messages_(messages) {}

    // NOTE: glslang keeps no place for a global const, whose symbol it
    // makes anew for the linker: the text stage's record of the
    // declaration has it.
    void refuse(const std::string& name, const glslang::TSourceLoc& at, const std::string& text) {
        any_ = true;
        auto declared = globalPlaces_.find(name);
        if (at.line <= 0 && declared != globalPlaces_.end()) {
            const PrepassDeclaration& place = declared->second;
            messages_->error(place.file.empty() ? fallbackFile_ : place.file, place.line, place.column, text);
            return;
        }
        std::string file = at.name ? at.name->c_str() : fallbackFile_;
        messages_->error(file, at.line > 0 ? at.line : 1, at.column > 0 ? at.column : 1, text);
    }
    bool any() const { return any_; }

private:
    const std::map<std::string, PrepassDeclaration>& globalPlaces_;
    const std::string& fallbackFile_;
    CompileMessages* messages_;
    bool any_ = false;
};

void refuseArraysTooLongToHold(const ArrayUses& uses, Refusals* refusals) {
    for (const auto& entry : uses.declared) {
        const glslang::TType& type = entry.second->getType();
        if (type.getCumulativeArraySize() <= kMostElements) continue;
        std::string name = entry.second->getName().c_str();
        refusals->refuse(name, entry.second->getLoc(),
                         "'" + name + "': an array of " + std::to_string(type.getCumulativeArraySize()) +
                             " elements is more than tovu can compile (at most " + std::to_string(kMostElements) + ")");
    }
}

// Each array too large alone; else, since each stands whole in the
// registers and arrays that fit one by one may not fit together, the one
// that runs past the last register, as the era's compiler refused the
// constant that took it past its limit.
void refuseArraysPastTheRegisters(const std::vector<HeldArray>& held, int floatConstants,
                                  const std::string& profileName, Refusals* refusals) {
    const std::string exceeded = "maximum " + profileName + " constant register index (" +
                                 std::to_string(floatConstants) +
                                 ") exceeded - Try reducing number of constants referenced";
    auto refuse = [&](const HeldArray& array) {
        refusals->refuse(array.name, array.at, array.name.empty() ? exceeded : "'" + array.name + "': " + exceeded);
    };
    bool alone = false;
    for (const HeldArray& array : held) {
        if (array.registers <= floatConstants) continue;
        refuse(array);
        alone = true;
    }
    long long registers = 0;
    for (size_t i = 0; i < held.size() && !alone; ++i) {
        registers += held[i].registers;
        if (registers <= floatConstants) continue;
        refuse(held[i]);
        return;
    }
}

}  // namespace

bool refuseArraysBeyondTheConstantRegisters(glslang::TIntermediate& intermediate, int floatConstants,
                                            const std::string& profileName,
                                            const std::map<std::string, PrepassDeclaration>& globalPlaces,
                                            const std::string& fallbackFile, CompileMessages* messages) {
    if (!intermediate.getTreeRoot()) return true;
    ArrayUses uses;
    intermediate.getTreeRoot()->traverse(&uses);
    Refusals refusals(globalPlaces, fallbackFile, messages);
    refuseArraysTooLongToHold(uses, &refusals);
    refuseArraysPastTheRegisters(heldArrays(uses), floatConstants, profileName, &refusals);
    return !refusals.any();
}
