#include "gfx/hlsl/tree_endless_loops.h"

#include <glslang/MachineIndependent/localintermediate.h>

#include <vector>

namespace {

using glslang::TIntermLoop;

bool constantlyTrue(glslang::TIntermTyped* test) {
    if (!test) return true;
    glslang::TIntermConstantUnion* constant = test->getAsConstantUnion();
    return constant && constant->getType().getBasicType() == glslang::EbtBool &&
           constant->getConstArray().size() == 1 && constant->getConstArray()[0].getBConst();
}

// A break leaves the innermost loop or switch around it; a return (and a
// discard, which ends the pixel here) leaves every loop.
class EndlessLoopFinder : public glslang::TIntermTraverser {
public:
    EndlessLoopFinder() : TIntermTraverser(true, false, true) {}

    std::vector<TIntermLoop*> endless;

    bool visitLoop(glslang::TVisit visit, TIntermLoop* loop) override {
        if (visit == glslang::EvPreVisit) {
            breakables_.push_back({loop, false});
        } else {
            Breakable closed = breakables_.back();
            breakables_.pop_back();
            if (!closed.left && constantlyTrue(loop->getTest())) endless.push_back(loop);
        }
        return true;
    }

    bool visitSwitch(glslang::TVisit visit, glslang::TIntermSwitch*) override {
        if (visit == glslang::EvPreVisit) breakables_.push_back({nullptr, false});
        else breakables_.pop_back();
        return true;
    }

    bool visitBranch(glslang::TVisit visit, glslang::TIntermBranch* branch) override {
        if (visit != glslang::EvPreVisit || breakables_.empty()) return true;
        if (branch->getFlowOp() == glslang::EOpBreak) breakables_.back().left = true;
        if (branch->getFlowOp() == glslang::EOpReturn || branch->getFlowOp() == glslang::EOpKill)
            for (Breakable& open : breakables_) open.left = true;
        return true;
    }

private:
    struct Breakable {
        TIntermLoop* loop;  // null for a switch
        bool left;
    };
    std::vector<Breakable> breakables_;
};

}  // namespace

bool refuseEndlessLoops(glslang::TIntermediate& intermediate, const std::string& fallbackFile,
                        CompileMessages* messages) {
    if (!intermediate.getTreeRoot()) return true;
    EndlessLoopFinder finder;
    intermediate.getTreeRoot()->traverse(&finder);
    for (TIntermLoop* loop : finder.endless) {
        const glslang::TSourceLoc& at = loop->getLoc();
        std::string file = at.name ? at.name->c_str() : fallbackFile;
        messages->error(file, at.line > 0 ? at.line : 1, at.column > 0 ? at.column : 1,
                        "infinite loop: nothing ever leaves this loop");
    }
    return finder.endless.empty();
}
