#include "gfx/hlsl/tree_nesting_depth.h"

#include <glslang/MachineIndependent/localintermediate.h>

namespace {

class NestingDepth : public glslang::TIntermTraverser {
public:
    NestingDepth() : TIntermTraverser(true, false, true) {}

    TIntermNode* tooDeep = nullptr;

    bool visitSelection(glslang::TVisit visit, glslang::TIntermSelection* node) override { return level(visit, node); }
    bool visitLoop(glslang::TVisit visit, glslang::TIntermLoop* node) override { return level(visit, node); }
    bool visitSwitch(glslang::TVisit visit, glslang::TIntermSwitch* node) override { return level(visit, node); }

private:
    // Nothing below the first statement too deep is looked at.
    bool level(glslang::TVisit visit, TIntermNode* node) {
        if (visit == glslang::EvPostVisit) {
            --depth_;
            return true;
        }
        if (++depth_ > kMostNestedStatements && !tooDeep) tooDeep = node;
        return !tooDeep;
    }

    int depth_ = 0;
};

}  // namespace

bool refuseStatementsNestedTooDeep(glslang::TIntermediate& intermediate, const std::string& fallbackFile,
                                   CompileMessages* messages) {
    if (!intermediate.getTreeRoot()) return true;
    NestingDepth nesting;
    intermediate.getTreeRoot()->traverse(&nesting);
    if (!nesting.tooDeep) return true;
    const glslang::TSourceLoc& at = nesting.tooDeep->getLoc();
    messages->error(at.name ? at.name->c_str() : fallbackFile, at.line > 0 ? at.line : 1, at.column > 0 ? at.column : 1,
                    "statements nested more than " + std::to_string(kMostNestedStatements) +
                        " deep (if, for, while, do, switch): tovu stops here, as the GL driver's compiler would run "
                        "out of stack");
    return false;
}
