#include "gfx/hlsl/tree_checks.h"

#include "gfx/hlsl/tree_switches.h"

#include <glslang/Include/intermediate.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

using namespace glslang;

std::string fileOf(const TSourceLoc& loc) { return loc.name ? loc.name->c_str() : ""; }

// "f(vf2;" and "@ps_main(vf2;" are glslang's names of f and ps_main.
std::string plainName(const TString& mangled) {
    std::string name = mangled.c_str();
    if (!name.empty() && name[0] == '@') name = name.substr(1);
    return name.substr(0, name.find('('));
}

bool isBoundary(const std::string& token) {
    static const char* tokens[] = {"=", "+=", "-=", "*=", "/=", "%=", "return", ",", ";", "{", "}", "?", ":"};
    for (const char* boundary : tokens)
        if (token == boundary) return true;
    return false;
}

// Whether the conversion of the expression around `column` is the author's
// own cast or constructor, seen in the line between the expression and the
// '=', 'return', ',' or call that takes it; *start is where that expression
// begins.
bool writtenAsCast(const std::string& line, int column, int* start) {
    std::vector<LineToken> tokens = lineTokens(line);
    int at = -1;
    for (int i = 0; i < int(tokens.size()); ++i)
        if (tokens[i].column <= column) at = i;
    *start = column;
    int depth = 0;
    for (int i = at; i >= 0; --i) {
        const std::string& token = tokens[i].text;
        if (token == ")") {
            if (i >= 2 && isHlslTypeName(tokens[i - 1].text) && tokens[i - 2].text == "(") return true;
            ++depth;
        } else if (token == "(") {
            if (depth > 0) {
                --depth;
            } else if (i > 0 && isHlslTypeName(tokens[i - 1].text)) {
                return true;
            } else if (i > 0 && std::isalpha(static_cast<unsigned char>(tokens[i - 1].text[0]))) {
                return false;  // an argument of a call
            }
        } else if (depth == 0 && isBoundary(token)) {
            return false;
        }
        *start = tokens[i].column;
    }
    return false;
}

bool isTerminating(TOperator op) {
    return op == EOpReturn || op == EOpKill || op == EOpTerminateInvocation || op == EOpBreak || op == EOpContinue;
}

bool isAssignment(TOperator op) { return op >= EOpAssign && op <= EOpRightShiftAssign; }

// The function definitions of the tree, by glslang's name, and the calls
// each makes.
struct Functions {
    std::map<std::string, TIntermAggregate*> definitions;
    std::map<std::string, std::set<std::string>> calls;
};

class CallCollector : public TIntermTraverser {
public:
    explicit CallCollector(Functions* functions) : functions_(functions) {}
    bool visitAggregate(TVisit, TIntermAggregate* node) override {
        if (node->getOp() == EOpFunction) {
            current_ = node->getName().c_str();
            functions_->definitions[current_] = node;
        } else if (node->getOp() == EOpFunctionCall) {
            functions_->calls[current_].insert(node->getName().c_str());
        }
        return true;
    }

private:
    Functions* functions_;
    std::string current_;
};

// ---- Definite assignment ------------------------------------------------------

// Follows one function's statements in order, with the locals that are set
// on every path so far; a local read outside that set is reported once.
class UninitializedReads {
public:
    UninitializedReads(const Functions& functions, const SourceTexts& sources, CompileMessages* messages)
        : functions_(functions), sources_(sources), messages_(messages) {}

    void function(TIntermAggregate* definition) {
        set_.clear();
        ended_ = false;
        for (TIntermNode* child : definition->getSequence())
            if (TIntermAggregate* part = child->getAsAggregate(); !part || part->getOp() != EOpParameters) visit(child);
    }

private:
    void visit(TIntermNode* node) {
        if (!node) return;
        if (TIntermSymbol* symbol = node->getAsSymbolNode()) return read(symbol);
        if (TIntermBranch* branch = node->getAsBranchNode()) {
            visit(branch->getExpression());
            if (isTerminating(branch->getFlowOp())) ended_ = true;
            return;
        }
        if (TIntermSelection* selection = node->getAsSelectionNode()) return choice(selection);
        if (TIntermLoop* loop = node->getAsLoopNode()) return repetition(loop);
        if (TIntermSwitch* branches = node->getAsSwitchNode()) return cases(branches);
        if (TIntermBinary* binary = node->getAsBinaryNode()) return binaryNode(binary);
        if (TIntermUnary* unary = node->getAsUnaryNode()) {
            TOperator op = unary->getOp();
            visit(unary->getOperand());
            if (op == EOpPreIncrement || op == EOpPreDecrement || op == EOpPostIncrement || op == EOpPostDecrement)
                write(unary->getOperand());
            return;
        }
        if (TIntermAggregate* aggregate = node->getAsAggregate()) {
            if (aggregate->getOp() == EOpFunctionCall) return call(aggregate);
            const TIntermSequence& children = aggregate->getSequence();
            // modf and frexp write their second argument.
            bool writesSecond = aggregate->getOp() == EOpModf || aggregate->getOp() == EOpFrexp;
            for (size_t i = 0; i < children.size(); ++i) {
                if (writesSecond && i == 1 && children[i]->getAsTyped()) write(children[i]->getAsTyped());
                else visit(children[i]);
            }
        }
    }

    // What is set after a switch is what every way out of it set: each
    // break and the end of the last case, and without a default the way
    // past every case. A case is entered with what was set before the switch.
    void cases(TIntermSwitch* branches) {
        visit(branches->getCondition());
        Assigned before = set_;
        std::vector<Assigned> exits;
        bool hasDefault = false, inCase = false;
        // glslang puts each case's statements in a sequence of their own.
        std::function<void(TIntermAggregate*)> statements = [&](TIntermAggregate* sequence) {
            for (TIntermNode* child : sequence->getSequence()) {
                TIntermBranch* branch = child->getAsBranchNode();
                TIntermAggregate* nested = child->getAsAggregate();
                TOperator op = branch ? branch->getFlowOp() : EOpNull;
                if (op == EOpCase || op == EOpDefault) {
                    hasDefault = hasDefault || op == EOpDefault;
                    set_ = before;
                    ended_ = false;
                    inCase = true;
                } else if (op == EOpBreak) {
                    if (!ended_) exits.push_back(set_);
                    ended_ = true;
                } else if (nested && nested->getOp() == EOpSequence) {
                    statements(nested);
                } else {
                    visit(child);
                }
            }
        };
        statements(branches->getBody());
        if (inCase && !ended_) exits.push_back(set_);
        if (!hasDefault) exits.push_back(before);
        set_ = exits.empty() ? before : exits[0];
        for (const Assigned& way : exits) {
            Assigned both;
            for (long long id : set_)
                if (way.count(id)) both.insert(id);
            set_ = both;
        }
        ended_ = false;
    }

    void binaryNode(TIntermBinary* binary) {
        TOperator op = binary->getOp();
        if (!isAssignment(op)) {
            visit(binary->getLeft());
            visit(binary->getRight());
            return;
        }
        visit(binary->getRight());
        if (op != EOpAssign) visit(binary->getLeft());
        else visitIndices(binary->getLeft());
        write(binary->getLeft());
    }

    // The index expressions of an l-value are read; its base is written.
    void visitIndices(TIntermTyped* target) {
        while (TIntermBinary* part = target->getAsBinaryNode()) {
            if (part->getOp() == EOpIndexIndirect) visit(part->getRight());
            target = part->getLeft();
        }
    }

    // NOTE: setting a part (c.x = 1, a[0] = 1) counts as setting the whole:
    // a warning for every partly set vector would bury the real ones.
    void write(TIntermTyped* target) {
        while (TIntermBinary* part = target->getAsBinaryNode()) target = part->getLeft();
        if (TIntermSymbol* symbol = target->getAsSymbolNode()) set_.insert(symbol->getId());
    }

    void read(TIntermSymbol* symbol) {
        if (symbol->getQualifier().storage != EvqTemporary || symbol->getName().empty()) return;
        if (set_.count(symbol->getId()) || !reported_.insert(symbol->getId()).second) return;
        const TSourceLoc& loc = symbol->getLoc();
        std::string name = symbol->getName().c_str();
        SourceView view(sources_, fileOf(loc));
        int column = tokenColumn(view.line(loc.line), name, loc.column);
        messages_->warning(fileOf(loc), loc.line, column > 0 ? column : std::max(1, loc.column),
                           MessageCode::uninitialized, "use of potentially uninitialized variable '" + name + "'");
    }

    void call(TIntermAggregate* call) {
        auto callee = functions_.definitions.find(call->getName().c_str());
        const TIntermSequence* parameters = nullptr;
        if (callee != functions_.definitions.end() && !callee->second->getSequence().empty())
            if (TIntermAggregate* list = callee->second->getSequence()[0]->getAsAggregate())
                parameters = &list->getSequence();
        const TIntermSequence& arguments = call->getSequence();
        for (size_t i = 0; i < arguments.size(); ++i) {
            TStorageQualifier storage = EvqIn;
            if (parameters && i < parameters->size())
                if (TIntermTyped* parameter = (*parameters)[i]->getAsTyped())
                    storage = parameter->getQualifier().storage;
            if (storage != EvqOut) visit(arguments[i]);
            if ((storage == EvqOut || storage == EvqInOut) && arguments[i]->getAsTyped())
                write(arguments[i]->getAsTyped());
        }
    }

    // What both ways set is set after them; a way that ends (return,
    // discard, break) does not count.
    void choice(TIntermSelection* selection) {
        visit(selection->getCondition());
        Assigned before = set_;
        visit(selection->getTrueBlock());
        Assigned whenTrue = set_;
        bool trueEnded = ended_;
        set_ = before;
        ended_ = false;
        visit(selection->getFalseBlock());
        bool falseEnded = ended_;
        if (trueEnded && !falseEnded) return;
        if (falseEnded && !trueEnded) {
            set_ = whenTrue;
            ended_ = false;
            return;
        }
        Assigned both;
        for (long long id : whenTrue)
            if (set_.count(id)) both.insert(id);
        set_ = both;
        ended_ = trueEnded && falseEnded;
    }

    // A loop body may run no time at all, except a do-while's.
    void repetition(TIntermLoop* loop) {
        if (loop->testFirst()) visit(loop->getTest());
        Assigned before = set_;
        visit(loop->getBody());
        visit(loop->getTerminal());
        if (!loop->testFirst()) visit(loop->getTest());
        else set_ = before;
        ended_ = false;
    }

    using Assigned = std::set<long long>;
    const Functions& functions_;
    const SourceTexts& sources_;
    CompileMessages* messages_;
    Assigned set_;
    std::set<long long> reported_;
    bool ended_ = false;
};

// ---- Returns ------------------------------------------------------------------

bool alwaysReturns(TIntermNode* node);

// A switch returns on every path when it has a default and each case's
// statements return (tests on Windows show such a function compile).
bool switchAlwaysReturns(TIntermSwitch* branches) {
    bool hasDefault = false, returns = true;
    for (TIntermNode* child : branches->getBody()->getSequence()) {
        TIntermBranch* label = child->getAsBranchNode();
        if (label && label->getFlowOp() == EOpDefault) hasDefault = true;
        TIntermAggregate* statements = label ? nullptr : child->getAsAggregate();
        if (statements && !statements->getSequence().empty()) returns = returns && alwaysReturns(statements);
    }
    return hasDefault && returns;
}

bool alwaysReturns(TIntermNode* node) {
    if (!node) return false;
    if (TIntermSwitch* branches = node->getAsSwitchNode()) return switchAlwaysReturns(branches);
    if (TIntermBranch* branch = node->getAsBranchNode())
        return branch->getFlowOp() == EOpReturn || branch->getFlowOp() == EOpKill ||
               branch->getFlowOp() == EOpTerminateInvocation;
    if (TIntermSelection* selection = node->getAsSelectionNode())
        return alwaysReturns(selection->getTrueBlock()) && alwaysReturns(selection->getFalseBlock());
    if (TIntermAggregate* aggregate = node->getAsAggregate()) {
        if (aggregate->getOp() != EOpSequence) return false;
        for (TIntermNode* child : aggregate->getSequence())
            if (alwaysReturns(child)) return true;
    }
    return false;
}

bool anyReturn(TIntermNode* node) {
    struct Finder : TIntermTraverser {
        bool found = false;
        bool visitBranch(TVisit, TIntermBranch* branch) override {
            found = found || branch->getFlowOp() == EOpReturn;
            return true;
        }
    } finder;
    if (node) node->traverse(&finder);
    return finder.found;
}

// ---- Per node -----------------------------------------------------------------

class NodeChecks : public TIntermTraverser {
public:
    NodeChecks(const SourceTexts& sources, CompileMessages* messages, bool used, bool textureShader)
        : sources_(sources), messages_(messages), used_(used), textureShader_(textureShader) {}

    bool visitAggregate(TVisit, TIntermAggregate* node) override {
        if (node->isSampling()) sampling(node);
        if (used_ && node->getOp() == EOpFunctionCall && !node->isUserDefined() &&
            plainName(node->getName()) == "noise")
            noise(node);
        TOperator op = node->getOp();
        if (op > EOpConstructGuardStart && op < EOpConstructGuardEnd && node->getSequence().size() == 1)
            truncation(node);
        return true;
    }

    bool visitBinary(TVisit, TIntermBinary* node) override {
        if (used_ && isBitOperator(node->getOp())) bitOperation(node);
        return true;
    }

    bool visitUnary(TVisit, TIntermUnary* node) override {
        TOperator op = node->getOp();
        if (used_ && op == EOpBitwiseNot) bitOperation(node);
        if (op == EOpConvFloatToInt || op == EOpConvFloatToUint || op == EOpConvDoubleToInt ||
            op == EOpConvDoubleToUint || op == EOpConvFloat16ToInt || op == EOpConvFloat16ToUint)
            implicit(node, node->getOperand(), MessageCode::lossOfData,
                     "conversion from larger type to smaller, possible loss of data");
        return true;
    }

private:
    void truncation(TIntermAggregate* node) {
        TIntermTyped* operand = node->getSequence()[0]->getAsTyped();
        if (!operand || !operand->isVector() || operand->isMatrix() || node->getType().isMatrix() ||
            node->getType().isStruct())
            return;
        int size = node->getType().isVector() ? node->getType().getVectorSize() : 1;
        if (operand->getVectorSize() > size)
            implicit(node, operand, MessageCode::implicitTruncation, "implicit truncation of vector type");
    }

    // Where the author's value is taken as another type: an assignment or
    // initialiser, a return, an argument of the author's function. The
    // conversions glslang makes inside an intrinsic (tex2Dlod takes .xy of
    // its float4) are its own.
    bool takenAsAnotherType() {
        TIntermNode* parent = getParentNode();  // during the node's own visit, its parent
        if (!parent) return false;
        if (TIntermBinary* binary = parent->getAsBinaryNode()) return isAssignment(binary->getOp());
        if (TIntermBranch* branch = parent->getAsBranchNode()) return branch->getFlowOp() == EOpReturn;
        if (TIntermAggregate* aggregate = parent->getAsAggregate()) return aggregate->getOp() == EOpFunctionCall;
        return false;
    }

    void implicit(TIntermTyped* node, TIntermTyped* operand, MessageCode code, const std::string& text) {
        if (!takenAsAnotherType()) return;
        const TSourceLoc& loc = operand->getLoc().line > 0 ? operand->getLoc() : node->getLoc();
        SourceView view(sources_, fileOf(loc));
        if (!view.known()) return;  // glslang's own code around the entry point
        int start;
        if (writtenAsCast(view.line(loc.line), loc.column, &start)) return;
        messages_->warning(fileOf(loc), loc.line, start, code, text);
    }

    // Shader models 2 and 3 have no bit operations, and the era's compiler
    // refuses &, |, ^, ~, << and >> there (FXC's output for ps_3_0 in public
    // notes: "error X3535: Bitwise operations not supported on legacy
    // targets."); what folds to a constant first is the compiler's.
    static bool isBitOperator(TOperator op) {
        switch (op) {
        case EOpAnd:
        case EOpInclusiveOr:
        case EOpExclusiveOr:
        case EOpLeftShift:
        case EOpRightShift:
        case EOpAndAssign:
        case EOpInclusiveOrAssign:
        case EOpExclusiveOrAssign:
        case EOpLeftShiftAssign:
        case EOpRightShiftAssign: return true;
        default: return false;
        }
    }

    void bitOperation(TIntermOperator* node) {
        const TSourceLoc& loc = node->getLoc();
        messages_->error(fileOf(loc), loc.line, std::max(1, loc.column), MessageCode::bitwiseOnLegacyTarget,
                         "Bitwise operations not supported on legacy targets.");
    }

    // noise() is of texture shaders only: the era's compiler refuses it in a
    // pixel shader as it refuses what that instruction set cannot do (X4532,
    // as for a texture shader's sampling), and tovu computes no noise in a
    // texture shader either (glslang leaves it a call of a function that
    // does not exist, on which it crashed).
    void noise(TIntermAggregate* node) {
        const TSourceLoc& loc = node->getLoc();
        std::string file = fileOf(loc);
        LineToken name{"noise", loc.column};
        tokenAt(SourceView(sources_, file).line(loc.line), loc.column, &name);
        if (textureShader_)
            messages_->error(
                file, loc.line, name.column,
                "'noise': tovu does not compute noise() in a texture shader; a noise function of the file's own "
                "takes its place");
        else
            messages_->error(file, loc.line, name.column, MessageCode::cannotMapExpression,
                             "cannot map expression to pixel shader instruction set: noise() is of texture shaders "
                             "only");
    }

    // glslang places a sampling at the name of its intrinsic.
    void sampling(TIntermAggregate* node) {
        const TSourceLoc& loc = node->getLoc();
        std::string file = fileOf(loc);
        SourceView view(sources_, file);
        LineToken name{"", loc.column};
        tokenAt(view.line(loc.line), loc.column, &name);
        if (textureShader_) {
            messages_->error(file, loc.line, name.column, MessageCode::cannotMapExpression,
                             "cannot map expression to tx_1_0 instruction set: a texture shader cannot sample "
                             "a texture ('" +
                                 name.text + "')");
            return;
        }
        TIntermTyped* sampler = node->getSequence().empty() ? nullptr : node->getSequence()[0]->getAsTyped();
        if (!sampler || sampler->getBasicType() != EbtSampler) return;
        static const struct {
            const char* prefix;
            TSamplerDim dim;
            const char* type;
        } intrinsics[] = {{"tex1D", Esd1D, "sampler1D"},
                          {"tex2D", Esd2D, "sampler2D"},
                          {"tex3D", Esd3D, "sampler3D"},
                          {"texCUBE", EsdCube, "samplerCUBE"}};
        static const char* typeOfDim[] = {"", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE"};
        TSamplerDim dim = sampler->getType().getSampler().dim;
        for (const auto& intrinsic : intrinsics) {
            if (name.text.compare(0, std::strlen(intrinsic.prefix), intrinsic.prefix) != 0 || dim == intrinsic.dim)
                continue;
            std::string samplerName = sampler->getAsSymbolNode() ? sampler->getAsSymbolNode()->getName().c_str() : "";
            std::string typeName = dim >= Esd1D && dim <= EsdCube ? typeOfDim[dim] : "sampler";
            std::string fitting;
            for (const auto& other : intrinsics)
                if (other.dim == dim) fitting = other.prefix + name.text.substr(std::strlen(intrinsic.prefix));
            std::string text = "'" + name.text + "': no matching " + std::to_string(node->getSequence().size()) +
                               " parameter intrinsic function: it samples a " + intrinsic.type + ", and '" +
                               samplerName + "' is a " + typeName;
            if (!fitting.empty()) text += " (" + fitting + " samples it)";
            messages_->error(file, loc.line, name.column, MessageCode::noMatchingFunction, text);
            return;
        }
    }

    const SourceTexts& sources_;
    CompileMessages* messages_;
    bool used_;
    bool textureShader_;
};

// The functions an entry point reaches: its wrapper, its body, and what they
// call.
std::set<std::string> reachedFrom(const std::string& entryPoint, const Functions& functions) {
    std::vector<std::string> pending;
    for (const auto& definition : functions.definitions)
        if (plainName(TString(definition.first.c_str())) == entryPoint) pending.push_back(definition.first);
    std::set<std::string> reached;
    while (!pending.empty()) {
        std::string name = pending.back();
        pending.pop_back();
        if (!reached.insert(name).second) continue;
        auto calls = functions.calls.find(name);
        if (calls != functions.calls.end()) pending.insert(pending.end(), calls->second.begin(), calls->second.end());
    }
    return reached;
}

void missingReturn(TIntermAggregate* definition, const SourceTexts& sources, CompileMessages* messages) {
    if (definition->getType().getBasicType() == EbtVoid || definition->getSequence().size() < 2) return;
    TIntermNode* body = definition->getSequence()[1];
    if (alwaysReturns(body)) return;
    std::string name = plainName(definition->getName());
    const TSourceLoc& loc = definition->getLoc();
    std::string file = fileOf(loc);
    SourceView view(sources, file);
    // glslang places the definition at its '{'; the name is before it.
    int line = loc.line, column = 0;
    for (; line >= 1 && line > loc.line - 8 && column == 0; --line)
        column = tokenColumn(view.line(line), name, line == loc.line ? loc.column : 0);
    if (column > 0) ++line;
    else line = loc.line, column = std::max(1, loc.column);
    // The era's compiler's codes and words, as its output in public logs
    // shows them.
    if (anyReturn(body))
        messages->error(file, line, column, MessageCode::notAllPathsReturn,
                        "'" + name + "': Not all control paths return a value");
    else
        messages->error(file, line, column, MessageCode::missingReturn, "'" + name + "': function must return a value");
}

}  // namespace

void checkHlslTree(TIntermNode* root, const std::string& entryPoint, ShaderProfile profile, const SourceTexts& sources,
                   CompileMessages* out) {
    if (!root) return;
    CompileMessages found;
    CompileMessages* messages = &found;
    Functions functions;
    CallCollector collector(&functions);
    root->traverse(&collector);
    std::set<std::string> reached = reachedFrom(entryPoint, functions);
    refuseSwitchesTheErasCompilerRefused(root, sources, messages);
    UninitializedReads reads(functions, sources, messages);
    for (const auto& definition : functions.definitions) {
        // glslang's own wrapper of the entry point has no text of the author.
        bool wrapper = definition.first == entryPoint + "(";
        if (wrapper) continue;
        bool used = reached.count(definition.first) > 0;
        NodeChecks checks(sources, messages, used, used && profile == ShaderProfile::tx_1_0);
        definition.second->traverse(&checks);
        missingReturn(definition.second, sources, messages);
        if (used) reads.function(definition.second);
    }
    // The definitions come in the order of glslang's names; the messages go
    // in the order of the text.
    std::stable_sort(found.items.begin(), found.items.end(), [](const CompileMessage& a, const CompileMessage& b) {
        return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
    });
    out->items.insert(out->items.end(), found.items.begin(), found.items.end());
}
