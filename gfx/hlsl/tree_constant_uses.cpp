#include "gfx/hlsl/tree_constant_uses.h"

#include <glslang/MachineIndependent/localintermediate.h>

namespace {

using namespace glslang;

bool isComparison(TOperator op) {
    return op == EOpLessThan || op == EOpGreaterThan || op == EOpLessThanEqual || op == EOpGreaterThanEqual ||
           op == EOpEqual || op == EOpNotEqual;
}

bool isLogical(TOperator op) {
    return op == EOpLogicalNot || op == EOpLogicalAnd || op == EOpLogicalOr || op == EOpLogicalXor;
}

bool isGlobalBlock(TIntermTyped* node) {
    TIntermSymbol* symbol = node ? node->getAsSymbolNode() : nullptr;
    return symbol && symbol->getType().getBasicType() == EbtBlock && symbol->getType().getTypeName() == "$Global";
}

class ConstantUseTraverser : public TIntermTraverser {
public:
    explicit ConstantUseTraverser(const std::string& entryPoint) : wrapper_(entryPoint + "(") {}

    std::map<std::string, ConstantUse> uses;

    // glslang wraps the entry point in a function of its name that reads
    // the uniform parameters into temporaries and calls the entry as
    // written ("@name"); the reads that count are the entry's own.
    bool visitAggregate(TVisit, TIntermAggregate* node) override {
        return !(node->getOp() == EOpFunction && node->getName().c_str() == wrapper_) && node->getOp() != EOpParameters;
    }

    bool visitBinary(TVisit visit, TIntermBinary* node) override {
        if (visit != EvPreVisit || node->getOp() != EOpIndexDirectStruct || !isGlobalBlock(node->getLeft()))
            return true;
        TIntermConstantUnion* index = node->getRight()->getAsConstantUnion();
        const TTypeList* members = node->getLeft()->getType().getStruct();
        if (!index || !members) return false;
        unsigned member = index->getConstArray()[0].getUConst();
        if (member < members->size()) record((*members)[member].type->getFieldName().c_str(), useOf(node));
        return false;
    }

    // A uniform parameter of the entry, read inside it.
    void visitSymbol(TIntermSymbol* node) override {
        const TType& type = node->getType();
        if (type.getQualifier().storage != EvqUniform || type.getBasicType() == EbtBlock ||
            type.getBasicType() == EbtSampler)
            return;
        record(node->getName().c_str(), useOf(node));
    }

private:
    void record(const std::string& name, ConstantUse use) {
        auto known = uses.find(name);
        if (known == uses.end()) uses[name] = use;
        else if (known->second != use) known->second = ConstantUse::computed;
    }

    // What the tree does with the value read at node, whose ancestors are
    // the traverser's path.
    ConstantUse useOf(TIntermNode* node) const {
        TIntermNode* child = node;
        for (size_t i = path.size(); i-- > 0;) {
            TIntermNode* parent = path[i];
            if (TIntermSelection* selection = parent->getAsSelectionNode()) {
                bool statement = selection->getBasicType() == EbtVoid;
                return statement && selection->getCondition() == child ? ConstantUse::branch : ConstantUse::computed;
            }
            if (TIntermOperator* op = parent->getAsOperator()) {
                if (isLogical(op->getOp())) {
                    child = parent;
                    continue;
                }
                if (isComparison(op->getOp()) && i > 0) {
                    TIntermLoop* loop = path[i - 1]->getAsLoopNode();
                    if (loop && loop->getTest() == parent) return ConstantUse::loopCount;
                }
            }
            return ConstantUse::computed;
        }
        return ConstantUse::computed;
    }

    std::string wrapper_;
};

}  // namespace

std::map<std::string, ConstantUse> constantUses(TIntermediate& intermediate, const std::string& entryPoint) {
    ConstantUseTraverser traverser(entryPoint);
    if (TIntermNode* root = intermediate.getTreeRoot()) root->traverse(&traverser);
    return traverser.uses;
}
