#include "gfx/hlsl/text_tree_places.h"

namespace {

// NOTE: a macro that doubles at each level makes a tree of a million nodes,
// all on one line of one file: the line is looked up once for each run of
// nodes on it, and each place of an expansion is noted once.
class TreePlaces : public glslang::TIntermTraverser {
public:
    TreePlaces(const ParsedPlaces& places, ExpansionPlaces* expansions) : places_(places), expansions_(expansions) {}

    void visitSymbol(glslang::TIntermSymbol* node) override { place(node); }
    void visitConstantUnion(glslang::TIntermConstantUnion* node) override { place(node); }
    bool visitBinary(glslang::TVisit, glslang::TIntermBinary* node) override { return place(node); }
    bool visitUnary(glslang::TVisit, glslang::TIntermUnary* node) override { return place(node); }
    bool visitSelection(glslang::TVisit, glslang::TIntermSelection* node) override { return place(node); }
    bool visitAggregate(glslang::TVisit, glslang::TIntermAggregate* node) override { return place(node); }
    bool visitLoop(glslang::TVisit, glslang::TIntermLoop* node) override { return place(node); }
    bool visitBranch(glslang::TVisit, glslang::TIntermBranch* node) override { return place(node); }
    bool visitSwitch(glslang::TVisit, glslang::TIntermSwitch* node) override { return place(node); }

private:
    bool place(TIntermNode* node) {
        glslang::TSourceLoc loc = node->getLoc();
        if (loc.line <= 0 || loc.column <= 0 || !loc.name) return true;
        if (loc.name != lastName_ || loc.line != lastLine_) {
            lastName_ = loc.name, lastLine_ = loc.line, lastExpansion_ = 0;
            textLine_ = places_.textLine(loc.name->c_str(), loc.line);
        }
        if (textLine_ == 0) return true;
        bool expanded = false;
        loc.column = places_.columnOnTextLine(textLine_, loc.column, &expanded);
        node->setLoc(loc);
        if (expanded && loc.column != lastExpansion_) {
            lastExpansion_ = loc.column;
            expansions_->emplace(loc.name->c_str(), loc.line, loc.column);
        }
        return true;
    }

    const ParsedPlaces& places_;
    ExpansionPlaces* expansions_;
    const glslang::TString* lastName_ = nullptr;
    int lastLine_ = 0, textLine_ = 0, lastExpansion_ = 0;
};

}  // namespace

void placeTreeAtAuthorsColumns(TIntermNode* root, const ParsedPlaces& places, ExpansionPlaces* expansions) {
    if (!root || !places.movesColumns()) return;
    TreePlaces walker(places, expansions);
    root->traverse(&walker);
}
