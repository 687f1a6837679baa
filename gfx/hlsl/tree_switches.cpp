#include "gfx/hlsl/tree_switches.h"

#include <glslang/Include/intermediate.h>

#include <algorithm>
#include <vector>

namespace {

using namespace glslang;

std::string fileOf(const TSourceLoc& loc) { return loc.name ? loc.name->c_str() : ""; }

bool isLabel(TIntermNode* node) {
    TIntermBranch* branch = node->getAsBranchNode();
    return branch && (branch->getFlowOp() == EOpCase || branch->getFlowOp() == EOpDefault);
}

// Whether a constant condition (if (true) ...) is true; false when it is
// not constant.
bool constantly(TIntermTyped* condition, bool* value) {
    TIntermConstantUnion* constant = condition ? condition->getAsConstantUnion() : nullptr;
    if (!constant || constant->getConstArray().size() != 1) return false;
    const TConstUnion& first = constant->getConstArray()[0];
    *value = first.getType() == EbtBool                                    ? first.getBConst()
             : first.getType() == EbtFloat || first.getType() == EbtDouble ? first.getDConst() != 0
                                                                           : first.getIConst() != 0;
    return true;
}

// Whether a statement always leaves its case by a break or a return (what
// follows it is never run), as the era's compiler saw through a constant
// condition: tests on Windows show `if (true) break;` end a case.
bool leavesTheCase(TIntermNode* node) {
    if (!node) return false;
    if (TIntermBranch* branch = node->getAsBranchNode())
        return branch->getFlowOp() == EOpBreak || branch->getFlowOp() == EOpReturn ||
               branch->getFlowOp() == EOpContinue;  // which is refused on its own
    if (TIntermSelection* selection = node->getAsSelectionNode()) {
        bool value;
        if (constantly(selection->getCondition(), &value))
            return leavesTheCase(value ? selection->getTrueBlock() : selection->getFalseBlock());
        return leavesTheCase(selection->getTrueBlock()) && leavesTheCase(selection->getFalseBlock());
    }
    TIntermAggregate* sequence = node->getAsAggregate();
    if (!sequence || sequence->getOp() != EOpSequence) return false;
    return std::any_of(sequence->getSequence().begin(), sequence->getSequence().end(), leavesTheCase);
}

class SwitchChecks : public TIntermTraverser {
public:
    SwitchChecks(const SourceTexts& sources, CompileMessages* messages)
        : TIntermTraverser(true, false, true), sources_(sources), messages_(messages) {}

    bool visitSwitch(TVisit, TIntermSwitch* node) override {
        const TIntermSequence& body = node->getBody()->getSequence();
        if (TIntermTyped* selector = node->getCondition()->getAsTyped()) {
            if (selector->getType().isFloatingDomain())
                refuse(node->getLoc(), "switch", MessageCode::tovu,
                       "a switch's selector is an int or a uint in shader models 2 and 3, not a float");
        }
        cases(body, node->getLoc());
        ++switches_;
        node->getBody()->traverse(this);
        --switches_;
        return false;
    }

    // A loop inside a switch takes its own continue.
    bool visitLoop(TVisit visit, TIntermLoop*) override {
        if (visit == EvPreVisit) loops_.push_back(switches_);
        else loops_.pop_back();
        return true;
    }

    bool visitBranch(TVisit visit, TIntermBranch* node) override {
        bool innermostIsASwitch = switches_ > 0 && (loops_.empty() || loops_.back() < switches_);
        if (visit == EvPreVisit && node->getFlowOp() == EOpContinue && innermostIsASwitch)
            refuse(node->getLoc(), "continue", MessageCode::continueInSwitch, "continue cannot be used in a switch");
        return true;
    }

private:
    // glslang keeps each run of statements after labels in a sequence of its
    // own: label, label, statements, label, statements...
    void cases(const TIntermSequence& body, const TSourceLoc& switchPlace) {
        TIntermBranch* label = nullptr;  // the first label of the run
        for (size_t i = 0; i < body.size(); ++i) {
            if (isLabel(body[i])) {
                if (!label) label = body[i]->getAsBranchNode();
                continue;
            }
            TIntermAggregate* statements = body[i]->getAsAggregate();
            bool empty = !statements || statements->getSequence().empty();
            bool last = i + 1 == body.size();
            if (empty) continue;  // the labels before it share the statements after it
            if (label && last && isBreakOfTheSwitch(statements, switchPlace)) break;
            if (label && !leavesTheCase(statements)) {
                refuse(label->getLoc(), label->getFlowOp() == EOpCase ? "case" : "default",
                       MessageCode::caseWithoutBreak, "non-empty case statements must have break or return");
                if (!last) fallThroughInto(body, i + 1);
            }
            label = nullptr;
        }
        // Labels at the end, with nothing after them.
        if (label)
            refuse(label->getLoc(), label->getFlowOp() == EOpCase ? "case" : "default", MessageCode::caseWithoutBreak,
                   "non-empty case statements must have break or return");
    }

    // NOTE: glslang gives labels that end a switch, with nothing after
    // them, a break of its own, placed at the switch.
    static bool isBreakOfTheSwitch(TIntermAggregate* statements, const TSourceLoc& switchPlace) {
        if (statements->getSequence().size() != 1) return false;
        TIntermBranch* branch = statements->getSequence()[0]->getAsBranchNode();
        return branch && branch->getFlowOp() == EOpBreak && branch->getLoc().line == switchPlace.line &&
               branch->getLoc().column == switchPlace.column && branch->getLoc().name == switchPlace.name;
    }

    // Said where the statements of the case fallen into start.
    void fallThroughInto(const TIntermSequence& body, size_t from) {
        for (size_t i = from; i < body.size(); ++i) {
            TIntermAggregate* statements = isLabel(body[i]) ? nullptr : body[i]->getAsAggregate();
            if (!statements || statements->getSequence().empty()) continue;
            // glslang places a statement at its operator; it starts at its
            // line's first token, or after the labels on that line.
            TSourceLoc start = statements->getSequence()[0]->getLoc();
            std::vector<LineToken> tokens = lineTokens(SourceView(sources_, fileOf(start)).line(start.line));
            size_t first = 0;
            while (first < tokens.size() && (tokens[first].text == "case" || tokens[first].text == "default")) {
                while (first < tokens.size() && tokens[first].text != ":") ++first;
                ++first;
            }
            if (first < tokens.size()) start.column = tokens[first].column;
            refuse(start, "", MessageCode::fallThrough, "Fall-throughs in switch statements are not allowed.");
            return;
        }
    }

    // At the word the message is about, from where glslang placed the node.
    void refuse(const TSourceLoc& loc, const std::string& word, MessageCode code, const std::string& text) {
        std::string file = fileOf(loc);
        SourceView view(sources_, file);
        int column = word.empty() ? 0 : tokenColumn(view.line(loc.line), word, loc.column);
        if (column <= 0) {
            LineToken token{"", loc.column};
            column =
                tokenAt(view.line(loc.line), std::max(1, loc.column), &token) ? token.column : std::max(1, loc.column);
        }
        messages_->error(file, loc.line, column, code, text);
    }

    const SourceTexts& sources_;
    CompileMessages* messages_;
    int switches_ = 0;
    std::vector<int> loops_;  // for each loop entered, the switches around it
};

}  // namespace

void refuseSwitchesTheErasCompilerRefused(TIntermNode* root, const SourceTexts& sources, CompileMessages* messages) {
    if (!root) return;
    SwitchChecks checks(sources, messages);
    root->traverse(&checks);
}
