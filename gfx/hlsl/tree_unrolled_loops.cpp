#include "gfx/hlsl/tree_unrolled_loops.h"

#include <glslang/MachineIndependent/SymbolTable.h>
#include <glslang/MachineIndependent/localintermediate.h>

#include <algorithm>

namespace {

using namespace glslang;

std::string fileOf(const TSourceLoc& loc) { return loc.name ? loc.name->c_str() : ""; }

double numberOf(const TIntermConstantUnion* constant) {
    const TConstUnion& value = constant->getConstArray()[0];
    switch (value.getType()) {
    case EbtInt: return value.getIConst();
    case EbtUint: return value.getUConst();
    case EbtBool: return value.getBConst() ? 1 : 0;
    default: return value.getDConst();
    }
}

const TIntermConstantUnion* scalarConstant(const TIntermTyped* node) {
    const TIntermConstantUnion* constant = node ? node->getAsConstantUnion() : nullptr;
    return constant && constant->getConstArray().size() == 1 ? constant : nullptr;
}

long long symbolId(const TIntermTyped* node) {
    const TIntermSymbol* symbol = node ? node->getAsSymbolNode() : nullptr;
    return symbol ? symbol->getId() : -1;
}

bool isAssignment(TOperator op) { return op >= EOpAssign && op <= EOpRightShiftAssign; }

bool isIncrement(TOperator op) {
    return op == EOpPreIncrement || op == EOpPreDecrement || op == EOpPostIncrement || op == EOpPostDecrement;
}

// Whether the tree writes the variable (an assignment to it or a part of
// it, ++ or --, an out argument).
bool writes(TIntermNode* node, long long id) {
    struct Finder : TIntermTraverser {
        long long id;
        bool found = false;
        static long long rootOf(TIntermTyped* target) {
            while (TIntermBinary* part = target->getAsBinaryNode()) target = part->getLeft();
            return symbolId(target);
        }
        bool visitBinary(TVisit, TIntermBinary* node) override {
            found = found || (isAssignment(node->getOp()) && rootOf(node->getLeft()) == id);
            return true;
        }
        bool visitUnary(TVisit, TIntermUnary* node) override {
            found = found || (isIncrement(node->getOp()) && rootOf(node->getOperand()) == id);
            return true;
        }
        bool visitAggregate(TVisit, TIntermAggregate* node) override {
            if (node->getOp() == EOpFunctionCall)
                for (TIntermNode* argument : node->getSequence())
                    found = found || (argument->getAsTyped() && rootOf(argument->getAsTyped()) == id);
            return true;
        }
    } finder;
    finder.id = id;
    if (node) node->traverse(&finder);
    return finder.found;
}

// The value that the first `count` statements of a sequence last assign the
// variable, when that is a constant.
bool initialValue(const TIntermSequence& statements, size_t count, long long id, double* value) {
    for (size_t i = count; i-- > 0;) {
        TIntermAggregate* group = statements[i]->getAsAggregate();
        if (group && group->getOp() == EOpSequence) {
            if (initialValue(group->getSequence(), group->getSequence().size(), id, value)) return true;
            continue;
        }
        TIntermBinary* assignment = statements[i]->getAsBinaryNode();
        if (!assignment || assignment->getOp() != EOpAssign || symbolId(assignment->getLeft()) != id) continue;
        const TIntermConstantUnion* constant = scalarConstant(assignment->getRight());
        if (!constant) return false;
        *value = numberOf(constant);
        return true;
    }
    return false;
}

// How the terminal moves the variable: ++, --, += or -= a constant.
bool stepOf(TIntermTyped* terminal, long long id, double* step) {
    if (TIntermUnary* unary = terminal ? terminal->getAsUnaryNode() : nullptr) {
        if (!isIncrement(unary->getOp()) || symbolId(unary->getOperand()) != id) return false;
        *step = unary->getOp() == EOpPreIncrement || unary->getOp() == EOpPostIncrement ? 1 : -1;
        return true;
    }
    TIntermBinary* binary = terminal ? terminal->getAsBinaryNode() : nullptr;
    if (!binary || (binary->getOp() != EOpAddAssign && binary->getOp() != EOpSubAssign) ||
        symbolId(binary->getLeft()) != id)
        return false;
    const TIntermConstantUnion* constant = scalarConstant(binary->getRight());
    if (!constant) return false;
    *step = binary->getOp() == EOpAddAssign ? numberOf(constant) : -numberOf(constant);
    return true;
}

bool holds(TOperator op, double value, double bound) {
    switch (op) {
    case EOpLessThan: return value < bound;
    case EOpLessThanEqual: return value <= bound;
    case EOpGreaterThan: return value > bound;
    case EOpGreaterThanEqual: return value >= bound;
    case EOpNotEqual: return value != bound;
    default: return false;
    }
}

// The iterations of `for (v = a; v OP b; v += step)` that the tree shows,
// counted up to kMaxUnrolledIterations; -1 where it shows no such loop.
// The loop is statement `at` of the sequence.
int iterationsShown(const TIntermSequence& sequence, size_t at, TIntermLoop* loop) {
    TIntermBinary* test = loop->getTest() ? loop->getTest()->getAsBinaryNode() : nullptr;
    if (!test || !loop->testFirst()) return -1;
    const TIntermConstantUnion* bound = scalarConstant(test->getRight());
    long long id = symbolId(test->getLeft());
    double value, step;
    if (!bound || id < 0 || writes(loop->getBody(), id) || !stepOf(loop->getTerminal(), id, &step) ||
        !initialValue(sequence, at, id, &value))
        return -1;
    int iterations = 0;
    while (iterations < kMaxUnrolledIterations && holds(test->getOp(), value, numberOf(bound))) {
        value += step;
        ++iterations;
    }
    return iterations;
}

class UnrolledLoops : public TIntermTraverser {
public:
    UnrolledLoops(TIntermediate& intermediate, const SourceTexts& sources, CompileMessages* messages)
        : intermediate_(intermediate), sources_(sources), messages_(messages) {}

    // The loops whose statements glslang keeps in a sequence (a for loop's
    // initialisation stands before it there).
    bool visitAggregate(TVisit, TIntermAggregate* node) override {
        TIntermSequence& sequence = node->getSequence();
        for (size_t i = 0; i < sequence.size(); ++i) {
            TIntermLoop* loop = sequence[i]->getAsLoopNode();
            if (!loop || !loop->getUnroll()) continue;
            if (loop->getPartialCount() > 0) {
                holdToTheCount(&sequence, i);
                ++i;
                continue;
            }
            if (iterationsShown(sequence, i, loop) >= kMaxUnrolledIterations) refuse(loop);
        }
        return true;
    }

private:
    // counter = 0; then the loop, its test `counter < n && test`, each
    // iteration counted where the loop's own step is.
    void holdToTheCount(TIntermSequence* sequence, size_t at) {
        TIntermLoop* loop = (*sequence)[at]->getAsLoopNode();
        const TSourceLoc& loc = loop->getLoc();
        TVariable* counter = new TVariable(NewPoolTString("tovu_unrolled"), TType(EbtInt, EvqTemporary));
        intermediate_.setUniqueId(intermediate_.getUniqueId() + 1);
        counter->setUniqueId(intermediate_.getUniqueId());
        auto read = [&]() { return intermediate_.addSymbol(*counter, loc); };
        TIntermTyped* start = intermediate_.addAssign(EOpAssign, read(), intermediate_.addConstantUnion(0, loc), loc);
        TIntermTyped* within = intermediate_.addBinaryMath(
            EOpLessThan, read(), intermediate_.addConstantUnion(int(loop->getPartialCount()), loc), loc);
        TIntermTyped* count =
            intermediate_.addAssign(EOpAddAssign, read(), intermediate_.addConstantUnion(1, loc), loc);
        TIntermTyped* test = loop->getTest();
        TIntermTyped* terminal = loop->getTerminal();
        if (loop->testFirst()) terminal = terminal ? intermediate_.addComma(terminal, count, loc) : count;
        else within = intermediate_.addComma(count, within, loc);  // a do-while tests after the body
        test = test ? intermediate_.addBinaryMath(EOpLogicalAnd, within, test, loc) : within;
        TIntermLoop* held = intermediate_.addLoop(loop->getBody(), test, terminal, loop->testFirst(), loc);
        held->setUnroll();
        (*sequence)[at] = held;
        sequence->insert(sequence->begin() + long(at), start);
    }

    void refuse(TIntermLoop* loop) {
        const TSourceLoc& loc = loop->getLoc();
        std::string file = fileOf(loc);
        std::string line = SourceView(sources_, file).line(loc.line);
        int column = 0;
        for (const char* word : {"for", "while", "do"})
            if (column == 0) column = tokenColumn(line, word, loc.column);
        messages_->error(file, loc.line, column > 0 ? column : std::max(1, loc.column), MessageCode::unableToUnroll,
                         "unable to unroll loop, loop does not appear to terminate in a timely manner (" +
                             std::to_string(kMaxUnrolledIterations) +
                             " iterations) or unrolled loop is too large, use the [unroll(n)] attribute to force "
                             "an exact higher number");
    }

    TIntermediate& intermediate_;
    const SourceTexts& sources_;
    CompileMessages* messages_;
};

}  // namespace

void unrollLoopsAsTheErasCompilerDid(TIntermediate& intermediate, const SourceTexts& sources,
                                     CompileMessages* messages) {
    TIntermNode* root = intermediate.getTreeRoot();
    if (!root) return;
    UnrolledLoops loops(intermediate, sources, messages);
    root->traverse(&loops);
}
