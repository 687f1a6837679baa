#include "gfx/hlsl/spirv_constant_reads_by_register.h"

#include <map>
#include <set>

namespace {

bool isChain(spv::Op opcode) { return opcode == spv::OpAccessChain || opcode == spv::OpInBoundsAccessChain; }

constexpr size_t kNoCut = size_t(-1);

// A chain into the constants, from the block's variable on: chains based
// on other chains are taken with all their indices.
struct Chain {
    uint32_t root = 0;
    std::vector<uint32_t> indices;
    size_t cut = kNoCut;  // the first index a register read cannot follow
};

class ConstantReads {
public:
    explicit ConstantReads(SpirvModule* module) : module_(module) {}

    void run() {
        findChains();
        findProductsOfColumnMajorMatrices();
        if (cutChains_.empty() && copiedLoads_.empty()) return;
        declareTypes();
        std::vector<SpirvInstruction> code = module_->instructions(), out;
        out.reserve(code.size());
        for (const SpirvInstruction& instruction : code) rewrite(instruction, &out);
        module_->instructions() = std::move(out);
    }

private:
    const SpirvInstruction* definition(uint32_t id) const { return module_->definition(id); }

    uint32_t pointee(uint32_t pointerType) const {
        const SpirvInstruction* pointer = definition(pointerType);
        return pointer && pointer->opcode == spv::OpTypePointer ? pointer->operands[2] : 0;
    }

    uint32_t typeOf(uint32_t id) const {
        const SpirvInstruction* instruction = definition(id);
        return instruction ? SpirvModule::resultType(*instruction) : 0;
    }

    void findChains() {
        for (const SpirvInstruction& instruction : module_->instructions()) {
            if (instruction.opcode == spv::OpVariable && instruction.operands[2] == spv::StorageClassUniform)
                roots_.insert(instruction.operands[1]);
            if (!isChain(instruction.opcode)) continue;
            uint32_t base = instruction.operands[2];
            Chain chain;
            if (roots_.count(base)) {
                chain.root = base;
            } else if (chains_.count(base)) {
                chain = chains_[base];
            } else {
                continue;
            }
            chain.indices.insert(chain.indices.end(), instruction.operands.begin() + 3, instruction.operands.end());
            chain.cut = cutOf(chain);
            uint32_t id = instruction.operands[1];
            chains_[id] = chain;
            if (chain.cut != kNoCut) cutChains_.insert(id);
        }
    }

    // The first index into a vector, or into a column_major matrix (RowMajor
    // in SPIR-V, the rows of HLSL lying across the registers), that is not a
    // constant.
    size_t cutOf(const Chain& chain) const {
        uint32_t type = pointee(typeOf(chain.root)), structType = 0, member = 0, value = 0;
        for (size_t k = 0; k < chain.indices.size(); ++k) {
            const SpirvInstruction* t = definition(type);
            if (!t) return kNoCut;
            bool constant = module_->constantValue(chain.indices[k], &value);
            switch (t->opcode) {
            case spv::OpTypeStruct:
                if (!constant || value + 1 >= t->operands.size()) return kNoCut;
                structType = type;
                member = value;
                type = t->operands[member + 1];
                break;
            case spv::OpTypeArray: type = t->operands[1]; break;
            case spv::OpTypeMatrix:
                if (!constant && structType && module_->memberDecoration(structType, member, spv::DecorationRowMajor))
                    return k;
                type = t->operands[1];
                break;
            case spv::OpTypeVector:
                if (!constant) return k;
                type = t->operands[1];
                break;
            default: return kNoCut;
            }
        }
        return kNoCut;
    }

    // Whether a chain leads to a column_major matrix (RowMajor in SPIR-V).
    bool leadsToColumnMajorMatrix(const Chain& chain) const {
        uint32_t type = pointee(typeOf(chain.root)), structType = 0, member = 0, value = 0;
        for (uint32_t index : chain.indices) {
            const SpirvInstruction* t = definition(type);
            if (!t) return false;
            if (t->opcode == spv::OpTypeStruct && module_->constantValue(index, &value)) {
                structType = type;
                member = value;
                type = t->operands[value + 1];
            } else {
                type = t->operands[1];
            }
        }
        const SpirvInstruction* t = definition(type);
        return t && t->opcode == spv::OpTypeMatrix && structType &&
               module_->memberDecoration(structType, member, spv::DecorationRowMajor);
    }

    // HACK: SPIRV-Cross multiplies two column_major constant matrices read
    // from the registers as the product of their transposes in the other
    // order, and then reads the columns of that transposed product as the
    // product's own: mul(a, b) of two such constants came out transposed
    // where its rows were read (r[0]). Read from copies in the function,
    // they are plain matrices to it.
    void findProductsOfColumnMajorMatrices() {
        for (const SpirvInstruction& instruction : module_->instructions()) {
            if (instruction.opcode != spv::OpMatrixTimesMatrix) continue;
            for (size_t i = 2; i < 4; ++i) {
                const SpirvInstruction* load = definition(instruction.operands[i]);
                if (load && load->opcode == spv::OpLoad && chains_.count(load->operands[2]) &&
                    leadsToColumnMajorMatrix(chains_[load->operands[2]]))
                    copiedLoads_.insert(load->operands[1]);
            }
        }
    }

    // The type a chain leads to after its first `count` indices.
    uint32_t typeAfter(const Chain& chain, size_t count) const {
        uint32_t type = pointee(typeOf(chain.root)), value = 0;
        for (size_t k = 0; k < count; ++k) {
            const SpirvInstruction* t = definition(type);
            if (t->opcode == spv::OpTypeStruct && module_->constantValue(chain.indices[k], &value))
                type = t->operands[value + 1];
            else type = t->operands[1];
        }
        return type;
    }

    // Declared before the rewrite, which walks a copy of the instructions.
    void declareTypes() {
        for (uint32_t id : cutChains_) {
            const Chain& chain = chains_[id];
            uint32_t copied = typeAfter(chain, chain.cut);
            pointerTo(spv::StorageClassUniform, copied);
            pointerTo(spv::StorageClassFunction, copied);
            pointerTo(spv::StorageClassFunction, pointee(typeOf(id)));
        }
        for (uint32_t id : copiedLoads_) pointerTo(spv::StorageClassFunction, typeOf(id));
    }

    uint32_t pointerTo(spv::StorageClass storage, uint32_t type) {
        return module_->declare(spv::OpTypePointer, {uint32_t(storage), type});
    }

    void rewrite(const SpirvInstruction& instruction, std::vector<SpirvInstruction>* out) {
        uint32_t id = SpirvModule::resultId(instruction);
        if (instruction.opcode == spv::OpFunction) copies_.clear();
        if (instruction.opcode == spv::OpLabel && firstLabel_ == kNoCut) firstLabel_ = out->size();
        if (instruction.opcode == spv::OpFunctionEnd) placeCopies(out);
        if (cutChains_.count(id)) return pickFromCopy(id, out);
        if (copiedLoads_.count(id)) return loadThroughCopy(instruction, out);
        out->push_back(instruction);
    }

    void loadThroughCopy(const SpirvInstruction& load, std::vector<SpirvInstruction>* out) {
        uint32_t type = load.operands[0], value = module_->newId(), copy = module_->newId();
        out->push_back(SpirvInstruction{spv::OpLoad, {type, value, load.operands[2]}});
        copies_.push_back(SpirvInstruction{
            spv::OpVariable, {pointerTo(spv::StorageClassFunction, type), copy, spv::StorageClassFunction}});
        out->push_back(SpirvInstruction{spv::OpStore, {copy, value}});
        out->push_back(SpirvInstruction{spv::OpLoad, {type, load.operands[1], copy}});
    }

    // The vector or matrix that the chain indexes at run time, copied into a
    // variable of the function; the chain's remaining indices pick from it.
    void pickFromCopy(uint32_t id, std::vector<SpirvInstruction>* out) {
        const Chain& chain = chains_[id];
        uint32_t copied = typeAfter(chain, chain.cut);
        std::vector<uint32_t> prefix = {pointerTo(spv::StorageClassUniform, copied), module_->newId(), chain.root};
        prefix.insert(prefix.end(), chain.indices.begin(), chain.indices.begin() + long(chain.cut));
        out->push_back(SpirvInstruction{spv::OpAccessChain, prefix});
        uint32_t value = module_->newId(), copy = module_->newId();
        out->push_back(SpirvInstruction{spv::OpLoad, {copied, value, prefix[1]}});
        copies_.push_back(SpirvInstruction{
            spv::OpVariable, {pointerTo(spv::StorageClassFunction, copied), copy, spv::StorageClassFunction}});
        out->push_back(SpirvInstruction{spv::OpStore, {copy, value}});
        std::vector<uint32_t> pick = {pointerTo(spv::StorageClassFunction, pointee(typeOf(id))), id, copy};
        pick.insert(pick.end(), chain.indices.begin() + long(chain.cut), chain.indices.end());
        out->push_back(SpirvInstruction{spv::OpAccessChain, pick});
    }

    // Function variables stand first in the function's first block.
    void placeCopies(std::vector<SpirvInstruction>* out) {
        size_t at = firstLabel_ + 1;
        while (at < out->size() && (*out)[at].opcode == spv::OpVariable) ++at;
        out->insert(out->begin() + long(at), copies_.begin(), copies_.end());
        copies_.clear();
        firstLabel_ = kNoCut;
    }

    SpirvModule* module_;
    std::set<uint32_t> roots_, cutChains_;
    std::set<uint32_t> copiedLoads_;        // column_major matrices multiplied as matrices
    std::map<uint32_t, Chain> chains_;      // by the chain's result
    std::vector<SpirvInstruction> copies_;  // the variables of the function being rewritten
    size_t firstLabel_ = kNoCut;
};

}  // namespace

void readConstantsByRegister(SpirvModule* module) { ConstantReads(module).run(); }
