#include "gfx/hlsl/tree_writable_globals.h"

#include <glslang/MachineIndependent/SymbolTable.h>
#include <glslang/MachineIndependent/localintermediate.h>

#include <map>
#include <vector>

namespace {

using namespace glslang;

bool isGlobalBlock(const TIntermTyped* node) {
    const TIntermSymbol* symbol = node ? node->getAsSymbolNode() : nullptr;
    return symbol && symbol->getType().getBasicType() == EbtBlock && symbol->getType().getTypeName() == "$Global";
}

// The member of the constant block that a node reads, -1 when it is none.
int memberRead(const TIntermBinary* node) {
    if (node->getOp() != EOpIndexDirectStruct || !isGlobalBlock(node->getLeft())) return -1;
    const TIntermConstantUnion* index = node->getRight()->getAsConstantUnion();
    return index ? index->getConstArray()[0].getIConst() : -1;
}

// The member of the constant block that an l-value is, or is a part of.
int memberWritten(TIntermTyped* target) {
    while (TIntermBinary* part = target->getAsBinaryNode()) {
        int member = memberRead(part);
        if (member >= 0) return member;
        target = part->getLeft();
    }
    return -1;
}

bool isAssignment(TOperator op) { return op >= EOpAssign && op <= EOpRightShiftAssign; }

bool isIncrement(TOperator op) {
    return op == EOpPreIncrement || op == EOpPreDecrement || op == EOpPostIncrement || op == EOpPostDecrement;
}

// The members written anywhere: assigned, incremented, or passed to an out
// or inout parameter.
class WrittenMembers : public TIntermTraverser {
public:
    std::map<int, TIntermSymbol*> written;  // member, the block's symbol

    bool visitBinary(TVisit, TIntermBinary* node) override {
        if (isAssignment(node->getOp())) note(node->getLeft());
        return true;
    }
    bool visitUnary(TVisit, TIntermUnary* node) override {
        if (isIncrement(node->getOp())) note(node->getOperand());
        return true;
    }
    bool visitAggregate(TVisit, TIntermAggregate* node) override {
        if (node->getOp() != EOpFunctionCall) return true;
        const TQualifierList& qualifiers = node->getQualifierList();
        const TIntermSequence& arguments = node->getSequence();
        for (size_t i = 0; i < arguments.size() && i < qualifiers.size(); ++i)
            if ((qualifiers[i] == EvqOut || qualifiers[i] == EvqInOut) && arguments[i]->getAsTyped())
                note(arguments[i]->getAsTyped());
        return true;
    }

private:
    void note(TIntermTyped* target) {
        int member = memberWritten(target);
        if (member < 0) return;
        TIntermTyped* base = target;
        while (TIntermBinary* part = base->getAsBinaryNode()) base = part->getLeft();
        written.emplace(member, base->getAsSymbolNode());
    }
};

// Every read of a written member becomes a read of its copy: the node that
// picks the member out of the block picks it out of the copies instead.
class ReadsOfCopies : public TIntermTraverser {
public:
    ReadsOfCopies(TIntermediate& intermediate, const TVariable& copies, const std::map<int, int>& copyOf)
        : intermediate_(intermediate), copies_(copies), copyOf_(copyOf) {}

    bool visitBinary(TVisit, TIntermBinary* node) override {
        auto copy = copyOf_.find(memberRead(node));
        if (copy == copyOf_.end()) return true;
        node->setLeft(intermediate_.addSymbol(copies_, node->getLoc()));
        node->setRight(intermediate_.addConstantUnion(copy->second, node->getLoc()));
        return false;
    }

private:
    TIntermediate& intermediate_;
    const TVariable& copies_;
    const std::map<int, int>& copyOf_;
};

// container.member, or container[member] of an array.
TIntermTyped* pick(TIntermediate& intermediate, TIntermTyped* container, int member) {
    TOperator op = container->getType().isArray() ? EOpIndexDirect : EOpIndexDirectStruct;
    TIntermTyped* node =
        intermediate.addIndex(op, container, intermediate.addConstantUnion(member, TSourceLoc()), TSourceLoc());
    node->setType(TType(container->getType(), member));
    return node;
}

// whole.step.step..., the steps members of structs and elements of arrays.
TIntermTyped* partOf(TIntermediate& intermediate, const TIntermSymbol& whole, int first,
                     const std::vector<int>& steps) {
    TIntermTyped* node = pick(intermediate, intermediate.addSymbol(whole), first);
    for (int step : steps) node = pick(intermediate, node, step);
    return node;
}

// copies.copy.steps = constants.member.steps, down to vectors and matrices.
// NOTE: the translation reads constants component by component; a whole
// struct or array read from them at once cannot be translated.
struct Copy {
    const TIntermSymbol& copies;
    int copy;
    const TIntermSymbol& constants;
    int member;
};

void copyParts(TIntermediate& intermediate, const Copy& copy, std::vector<int>* steps, TIntermAggregate* copying) {
    TIntermTyped* target = partOf(intermediate, copy.copies, copy.copy, *steps);
    const TType& type = target->getType();
    int parts = type.isArray() ? type.getOuterArraySize() : type.isStruct() ? int(type.getStruct()->size()) : 0;
    if (parts == 0) {
        TIntermTyped* value = partOf(intermediate, copy.constants, copy.member, *steps);
        copying->getSequence().push_back(intermediate.addAssign(EOpAssign, target, value, TSourceLoc()));
        return;
    }
    for (int part = 0; part < parts; ++part) {
        steps->push_back(part);
        copyParts(intermediate, copy, steps, copying);
        steps->pop_back();
    }
}

}  // namespace

void giveWrittenGlobalsCopies(TIntermediate& intermediate) {
    TIntermAggregate* root = intermediate.getTreeRoot() ? intermediate.getTreeRoot()->getAsAggregate() : nullptr;
    if (!root) return;
    WrittenMembers finder;
    root->traverse(&finder);
    if (finder.written.empty()) return;

    // One struct of the copies, a member for each constant written.
    const TTypeList& members = *finder.written.begin()->second->getType().getStruct();
    TTypeList* copyMembers = new TTypeList;
    std::map<int, int> copyOf;
    for (const auto& written : finder.written) {
        TType* type = new TType;
        type->shallowCopy(*members[written.first].type);
        type->getQualifier().clear();
        type->getQualifier().storage = EvqGlobal;
        copyOf[written.first] = int(copyMembers->size());
        copyMembers->push_back(TTypeLoc{type, members[written.first].loc});
    }
    TQualifier qualifier;
    qualifier.clear();
    qualifier.storage = EvqGlobal;
    TType copiesType(copyMembers, "tovu_written_globals", qualifier);
    TVariable* copies = new TVariable(NewPoolTString("tovu_written_globals"), copiesType);
    intermediate.setUniqueId(intermediate.getUniqueId() + 1);
    copies->setUniqueId(intermediate.getUniqueId());

    ReadsOfCopies rewriter(intermediate, *copies, copyOf);
    root->traverse(&rewriter);

    // NOTE: glslang's SPIR-V output runs the statements at the top of the
    // tree (the initialisers of static globals) first in the entry point;
    // the copies go before them, so that an initialiser reads the constant.
    // NOTE: glslang is built without type information, so its nodes are
    // made by its own functions.
    TIntermAggregate* copying = intermediate.makeAggregate(TSourceLoc());
    TIntermSymbol* copiesSymbol = intermediate.addSymbol(*copies, TSourceLoc());
    for (const auto& written : finder.written) {
        std::vector<int> steps;
        copyParts(intermediate, Copy{*copiesSymbol, copyOf[written.first], *written.second, written.first}, &steps,
                  copying);
    }
    // NOTE: it runs only the top nodes that are sequences.
    copying->setOperator(EOpSequence);
    root->getSequence().insert(root->getSequence().begin(), copying);
}
