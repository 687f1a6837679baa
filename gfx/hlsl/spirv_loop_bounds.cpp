#include "gfx/hlsl/spirv_loop_bounds.h"

#include <algorithm>
#include <map>
#include <set>

#include <spirv_cross/spirv.hpp>

namespace {

using Instruction = std::vector<uint32_t>;  // every word, the opcode word first

constexpr uint32_t kMagic = 0x07230203;
constexpr size_t kHeaderWords = 5;

Instruction make(spv::Op op, std::vector<uint32_t> operands) {
    Instruction instruction{uint32_t(op)};
    instruction.insert(instruction.end(), operands.begin(), operands.end());
    instruction[0] |= uint32_t(instruction.size()) << 16;
    return instruction;
}

spv::Op opOf(const Instruction& instruction) { return spv::Op(instruction[0] & 0xFFFF); }

bool isTerminator(spv::Op op) {
    switch (op) {
    case spv::OpBranch:
    case spv::OpBranchConditional:
    case spv::OpSwitch:
    case spv::OpReturn:
    case spv::OpReturnValue:
    case spv::OpKill:
    case spv::OpUnreachable:
    case spv::OpTerminateInvocation: return true;
    default: return false;
    }
}

std::vector<uint32_t> targetsOf(const Instruction& terminator) {
    switch (opOf(terminator)) {
    case spv::OpBranch: return {terminator[1]};
    case spv::OpBranchConditional: return {terminator[2], terminator[3]};
    case spv::OpSwitch: {
        std::vector<uint32_t> targets{terminator[2]};
        for (size_t i = 4; i < terminator.size(); i += 2) targets.push_back(terminator[i]);
        return targets;
    }
    default: return {};
    }
}

struct Block {
    uint32_t label = 0;
    size_t first = 0;       // the OpLabel
    size_t terminator = 0;  // its last instruction
};

// What is added to the module, by the instruction it goes before or after.
struct Edits {
    std::map<size_t, std::vector<Instruction>> before;  // index -> instructions inserted before it
    std::map<size_t, std::vector<Instruction>> after;
    std::map<size_t, Instruction> replace;
    std::map<size_t, std::vector<uint32_t>> phiOperands;  // extra (value, parent) pairs
};

class LoopBounder {
public:
    explicit LoopBounder(std::vector<Instruction> code, uint32_t bound) : code_(std::move(code)), bound_(bound) {}

    bool run(std::string* why) {
        size_t firstFunction = code_.size();
        for (size_t i = 0; i < code_.size(); ++i) {
            if (opOf(code_[i]) == spv::OpFunction) {
                firstFunction = i;
                break;
            }
        }
        for (size_t i = 0; i < code_.size(); ++i) {
            if (opOf(code_[i]) != spv::OpFunction) continue;
            std::vector<Block> blocks;
            size_t end = i;
            while (end < code_.size() && opOf(code_[end]) != spv::OpFunctionEnd) ++end;
            if (!blocksOf(i, end, &blocks, why)) return false;
            if (!boundFunction(blocks, why)) return false;
            i = end;
        }
        if (counters_ == 0) return true;
        edits_.before[firstFunction] = declarations_;
        return true;
    }

    std::vector<Instruction> result() const {
        std::vector<Instruction> out;
        for (size_t i = 0; i < code_.size(); ++i) {
            auto before = edits_.before.find(i);
            if (before != edits_.before.end()) out.insert(out.end(), before->second.begin(), before->second.end());
            auto replaced = edits_.replace.find(i);
            Instruction instruction = replaced != edits_.replace.end() ? replaced->second : code_[i];
            auto phi = edits_.phiOperands.find(i);
            if (phi != edits_.phiOperands.end()) {
                instruction.insert(instruction.end(), phi->second.begin(), phi->second.end());
                instruction[0] = (instruction[0] & 0xFFFF) | uint32_t(instruction.size()) << 16;
            }
            out.push_back(instruction);
            auto after = edits_.after.find(i);
            if (after != edits_.after.end()) out.insert(out.end(), after->second.begin(), after->second.end());
        }
        return out;
    }

    uint32_t bound() const { return bound_; }

private:
    bool blocksOf(size_t function, size_t end, std::vector<Block>* blocks, std::string* why) const {
        for (size_t i = function; i < end; ++i) {
            if (opOf(code_[i]) == spv::OpLabel) {
                blocks->push_back(Block{code_[i][1], i, 0});
            } else if (isTerminator(opOf(code_[i]))) {
                if (blocks->empty() || blocks->back().terminator) {
                    *why = "a SPIR-V block without a label";
                    return false;
                }
                blocks->back().terminator = i;
            }
        }
        for (const Block& block : *blocks) {
            if (!block.terminator) {
                *why = "a SPIR-V block without a terminator";
                return false;
            }
        }
        return true;
    }

    bool boundFunction(const std::vector<Block>& blocks, std::string* why) {
        std::map<uint32_t, size_t> blockOfLabel;
        for (size_t b = 0; b < blocks.size(); ++b) blockOfLabel[blocks[b].label] = b;
        for (size_t h = 0; h < blocks.size(); ++h) {
            const Block& header = blocks[h];
            size_t merge = header.terminator - 1;
            if (merge <= header.first || opOf(code_[merge]) != spv::OpLoopMerge) continue;
            uint32_t counter = declareCounter();
            edits_.after[blocks.front().first].push_back(
                make(spv::OpVariable, {counterPointerType(), counter, uint32_t(spv::StorageClassFunction)}));
            // Blocks come before the blocks they dominate: a block before
            // the header that branches to it enters the loop, one after it
            // is a back edge.
            for (size_t p = 0; p < h; ++p) {
                std::vector<uint32_t> targets = targetsOf(code_[blocks[p].terminator]);
                if (!std::set<uint32_t>(targets.begin(), targets.end()).count(header.label)) continue;
                size_t at = blocks[p].terminator;
                spv::Op previous = opOf(code_[at - 1]);
                if (previous == spv::OpSelectionMerge || previous == spv::OpLoopMerge) --at;
                edits_.before[at].push_back(make(spv::OpStore, {counter, constant(0)}));
            }
            uint32_t mergeLabel = code_[merge][1];
            uint32_t count = newId(), within = newId(), next = newId();
            // An [unroll] loop has its iterations written out, no count
            // register: it runs as many as its test and its [unroll(n)]
            // give (tree_unrolled_loops.h), held only from running away.
            bool unrolled = code_[merge].size() > 3 && (code_[merge][3] & spv::LoopControlUnrollMask) != 0;
            uint32_t limit = unrolled ? kMaxIterationsOfAnUnrolledLoop : kMaxLoopIterations;
            edits_.before[merge] = {
                make(spv::OpLoad, {intType(), count, counter}),
                make(spv::OpSLessThan, {boolType(), within, count, constant(limit)}),
                make(spv::OpIAdd, {intType(), next, count, constant(1)}),
                make(spv::OpStore, {counter, next}),
            };
            if (!leaveAtCount(header, within, mergeLabel, why)) return false;
            auto mergeBlock = blockOfLabel.find(mergeLabel);
            if (mergeBlock == blockOfLabel.end()) {
                *why = "a SPIR-V loop whose merge block is missing";
                return false;
            }
            addPhiOperands(blocks[mergeBlock->second], header.label);
        }
        return true;
    }

    // The header's branch into the loop is taken only while the count is
    // below the bound; otherwise the header goes to the merge block, as a
    // loop whose condition fails does.
    bool leaveAtCount(const Block& header, uint32_t within, uint32_t mergeLabel, std::string* why) {
        const Instruction& branch = code_[header.terminator];
        if (opOf(branch) == spv::OpBranch) {
            edits_.replace[header.terminator] = make(spv::OpBranchConditional, {within, branch[1], mergeLabel});
            return true;
        }
        if (opOf(branch) == spv::OpBranchConditional && (branch[2] == mergeLabel || branch[3] == mergeLabel)) {
            uint32_t stay = newId(), condition = branch[1];
            std::vector<Instruction>& added = edits_.before[header.terminator - 1];
            if (branch[3] == mergeLabel) {
                added.push_back(make(spv::OpLogicalAnd, {boolType(), stay, within, condition}));
                edits_.replace[header.terminator] = make(spv::OpBranchConditional, {stay, branch[2], mergeLabel});
            } else {
                uint32_t exhausted = newId();
                added.push_back(make(spv::OpLogicalNot, {boolType(), exhausted, within}));
                added.push_back(make(spv::OpLogicalOr, {boolType(), stay, exhausted, condition}));
                edits_.replace[header.terminator] = make(spv::OpBranchConditional, {stay, mergeLabel, branch[3]});
            }
            return true;
        }
        *why = "a SPIR-V loop header of a form that cannot be bounded";
        return false;
    }

    // A value that only the loop's own exits gave is undefined on the new
    // one, as it was in the source had the loop ended there.
    void addPhiOperands(const Block& mergeBlock, uint32_t headerLabel) {
        for (size_t i = mergeBlock.first + 1; i < mergeBlock.terminator && opOf(code_[i]) == spv::OpPhi; ++i)
            edits_.phiOperands[i] = {undefined(code_[i][1]), headerLabel};
    }

    uint32_t newId() { return bound_++; }

    uint32_t declareCounter() {
        ++counters_;
        return newId();
    }

    uint32_t findType(spv::Op op, const std::vector<uint32_t>& operands) const {
        for (const Instruction& instruction : code_) {
            if (opOf(instruction) != op || instruction.size() != operands.size() + 2) continue;
            if (std::equal(operands.begin(), operands.end(), instruction.begin() + 2)) return instruction[1];
        }
        return 0;
    }

    uint32_t declared(uint32_t* id, spv::Op op, const std::vector<uint32_t>& operands) {
        if (*id) return *id;
        *id = findType(op, operands);
        if (*id) return *id;
        *id = newId();
        std::vector<uint32_t> all{*id};
        all.insert(all.end(), operands.begin(), operands.end());
        declarations_.push_back(make(op, all));
        return *id;
    }

    uint32_t intType() { return declared(&intType_, spv::OpTypeInt, {32, 1}); }
    uint32_t boolType() { return declared(&boolType_, spv::OpTypeBool, {}); }
    uint32_t counterPointerType() {
        return declared(&pointerType_, spv::OpTypePointer, {uint32_t(spv::StorageClassFunction), intType()});
    }

    uint32_t constant(uint32_t value) {
        uint32_t& id = constants_[value];
        if (!id) {
            id = newId();
            declarations_.push_back(make(spv::OpConstant, {intType(), id, value}));
        }
        return id;
    }

    uint32_t undefined(uint32_t type) {
        uint32_t& id = undefined_[type];
        if (!id) {
            id = newId();
            declarations_.push_back(make(spv::OpUndef, {type, id}));
        }
        return id;
    }

    std::vector<Instruction> code_;
    uint32_t bound_;
    Edits edits_;
    std::vector<Instruction> declarations_;  // types and constants, before the first function
    uint32_t intType_ = 0, boolType_ = 0, pointerType_ = 0;
    std::map<uint32_t, uint32_t> constants_, undefined_;
    int counters_ = 0;
};

}  // namespace

bool boundLoops(std::vector<uint32_t>* spirv, std::string* why) {
    if (spirv->size() < kHeaderWords || (*spirv)[0] != kMagic) {
        *why = "not a SPIR-V module";
        return false;
    }
    std::vector<Instruction> code;
    for (size_t at = kHeaderWords; at < spirv->size();) {
        uint32_t count = (*spirv)[at] >> 16;
        if (count == 0 || at + count > spirv->size()) {
            *why = "a SPIR-V instruction runs past the end of the module";
            return false;
        }
        code.emplace_back(spirv->begin() + long(at), spirv->begin() + long(at + count));
        at += count;
    }
    LoopBounder bounder(std::move(code), (*spirv)[3]);
    if (!bounder.run(why)) return false;
    std::vector<uint32_t> words(spirv->begin(), spirv->begin() + kHeaderWords);
    words[3] = bounder.bound();
    for (const Instruction& instruction : bounder.result())
        words.insert(words.end(), instruction.begin(), instruction.end());
    *spirv = std::move(words);
    return true;
}
