#include "gfx/hlsl/spirv_matrix_row_picks.h"

#include <map>

namespace {

// A chain into a constant matrix whose last index is a variable.
struct RowPick {
    uint32_t matrixPointer;  // the chain without its last index
    uint32_t matrixType, rowType, index;
    uint32_t columns;
    uint32_t matrixPointerType = 0, boolType = 0;
    std::vector<uint32_t> rowConstants;  // of the index's type
};

class RowPicks {
public:
    explicit RowPicks(SpirvModule* module) : module_(module) {}

    void run() {
        for (const SpirvInstruction& instruction : module_->instructions())
            if (instruction.opcode == spv::OpAccessChain || instruction.opcode == spv::OpInBoundsAccessChain)
                consider(instruction);
        if (picks_.empty()) return;
        dropPicksUsedOtherwise();
        for (auto& pick : picks_) declareFor(&pick.second);
        std::vector<SpirvInstruction> code = module_->instructions(), result;
        for (const SpirvInstruction& instruction : code) rewrite(instruction, &result);
        module_->instructions() = std::move(result);
    }

private:
    uint32_t typeOf(uint32_t id) const {
        const SpirvInstruction* definition = module_->definition(id);
        return definition ? SpirvModule::resultType(*definition) : 0;
    }

    const SpirvInstruction* type(uint32_t id) const { return module_->definition(id); }

    // Where a chain into the uniforms leads: the type, the struct and the
    // member last passed (a chain may start where another one ends).
    struct Walk {
        uint32_t type = 0, structType = 0, member = 0;
    };

    bool walk(const SpirvInstruction& chain, size_t indices, Walk* at) const {
        const std::vector<uint32_t>& o = chain.operands;
        const SpirvInstruction* base = module_->definition(o[2]);
        if (base && (base->opcode == spv::OpAccessChain || base->opcode == spv::OpInBoundsAccessChain)) {
            if (!walk(*base, base->operands.size() - 3, at)) return false;
        } else {
            const SpirvInstruction* pointer = type(typeOf(o[2]));
            if (!pointer || pointer->opcode != spv::OpTypePointer || pointer->operands[1] != spv::StorageClassUniform)
                return false;
            at->type = pointer->operands[2];
        }
        for (size_t i = 3; i < 3 + indices; ++i) {
            const SpirvInstruction* t = type(at->type);
            uint32_t member = 0;
            if (t && t->opcode == spv::OpTypeStruct && module_->constantValue(o[i], &member) &&
                member + 1 < t->operands.size()) {
                at->structType = at->type;
                at->member = member;
                at->type = t->operands[member + 1];
            } else if (t && (t->opcode == spv::OpTypeArray || t->opcode == spv::OpTypeMatrix)) {
                at->type = t->operands[1];
            } else {
                return false;
            }
        }
        return true;
    }

    void consider(const SpirvInstruction& chain) {
        const std::vector<uint32_t>& o = chain.operands;
        Walk at;
        uint32_t ignored = 0;
        if (o.size() < 4 || module_->constantValue(o.back(), &ignored) || !walk(chain, o.size() - 4, &at)) return;
        const SpirvInstruction* matrix = type(at.type);
        if (!matrix || matrix->opcode != spv::OpTypeMatrix || !at.structType ||
            !module_->memberDecoration(at.structType, at.member, spv::DecorationRowMajor))
            return;
        picks_[o[1]] = RowPick{module_->newId(), at.type, matrix->operands[1], o.back(), matrix->operands[2]};
    }

    // Uniforms are only read: a pick that anything but a load takes stays.
    void dropPicksUsedOtherwise() {
        for (const SpirvInstruction& instruction : module_->instructions()) {
            bool typed = SpirvModule::resultType(instruction) != 0;
            for (size_t i = typed ? 2 : 0; i < instruction.operands.size(); ++i) {
                auto pick = picks_.find(instruction.operands[i]);
                if (pick != picks_.end() && !(instruction.opcode == spv::OpLoad && i == 2)) picks_.erase(pick);
            }
        }
    }

    // Declared before the rewrite, which walks a copy of the instructions.
    void declareFor(RowPick* pick) {
        pick->matrixPointerType =
            module_->declare(spv::OpTypePointer, {uint32_t(spv::StorageClassUniform), pick->matrixType});
        pick->boolType = module_->declare(spv::OpTypeBool, {});
        uint32_t indexType = typeOf(pick->index);
        for (uint32_t row = 0; row < pick->columns; ++row)
            pick->rowConstants.push_back(module_->declare(spv::OpConstant, {indexType, row}));
    }

    void rewrite(const SpirvInstruction& instruction, std::vector<SpirvInstruction>* out) {
        uint32_t result = SpirvModule::resultId(instruction);
        auto chain = picks_.find(result);
        if (chain != picks_.end() && instruction.opcode != spv::OpLoad) {
            SpirvInstruction matrixChain = instruction;
            matrixChain.operands.pop_back();
            matrixChain.operands[0] = chain->second.matrixPointerType;
            matrixChain.operands[1] = chain->second.matrixPointer;
            return out->push_back(matrixChain);
        }
        auto loaded = instruction.opcode == spv::OpLoad ? picks_.find(instruction.operands[2]) : picks_.end();
        if (loaded == picks_.end()) return out->push_back(instruction);
        const RowPick& pick = loaded->second;
        uint32_t matrix = module_->newId();
        out->push_back(SpirvInstruction{spv::OpLoad, {pick.matrixType, matrix, pick.matrixPointer}});
        uint32_t chosen = 0;
        for (uint32_t row = pick.columns; row-- > 0;) {
            uint32_t value = module_->newId();
            out->push_back(SpirvInstruction{spv::OpCompositeExtract, {pick.rowType, value, matrix, row}});
            if (!chosen) {
                chosen = value;
                continue;
            }
            uint32_t same = module_->newId(), select = module_->newId();
            out->push_back(SpirvInstruction{spv::OpIEqual, {pick.boolType, same, pick.index, pick.rowConstants[row]}});
            out->push_back(SpirvInstruction{spv::OpSelect, {pick.rowType, select, same, value, chosen}});
            chosen = select;
        }
        out->push_back(SpirvInstruction{spv::OpCopyObject, {pick.rowType, instruction.operands[1], chosen}});
    }

    SpirvModule* module_;
    std::map<uint32_t, RowPick> picks_;  // by the chain's result
};

}  // namespace

void pickMatrixRowsByValue(SpirvModule* module) { RowPicks(module).run(); }
