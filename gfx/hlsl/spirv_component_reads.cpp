// The module is the one the optimizer left: values in SSA form, helper
// functions inlined, dead code removed, so what a value's uses read is what
// the code reads of it. A use this pass does not follow (a store, a call,
// a phi, a dot product, ...) reads every component, which keeps the count
// where it cannot tell on the safe side.
#include "gfx/hlsl/spirv_component_reads.h"

#include <spirv_cross/GLSL.std.450.h>

namespace {

// Past this many uses in a chain the value counts as read whole.
constexpr int kMaxDepth = 64;

uint32_t lowBits(uint32_t count) { return count >= 32 ? kEveryComponent : (1u << count) - 1; }

bool isComponentWise(spv::Op opcode) {
    switch (opcode) {
    case spv::OpFAdd:
    case spv::OpFSub:
    case spv::OpFMul:
    case spv::OpFDiv:
    case spv::OpFMod:
    case spv::OpFRem:
    case spv::OpFNegate:
    case spv::OpCopyObject: return true;
    default: return false;
    }
}

// GLSL.std.450 instructions whose operands all have the result's type and
// whose component i reads component i of each.
bool isComponentWise(uint32_t glslInstruction) {
    switch (glslInstruction) {
    case GLSLstd450Round:
    case GLSLstd450Trunc:
    case GLSLstd450FAbs:
    case GLSLstd450FSign:
    case GLSLstd450Floor:
    case GLSLstd450Ceil:
    case GLSLstd450Fract:
    case GLSLstd450Sin:
    case GLSLstd450Cos:
    case GLSLstd450Pow:
    case GLSLstd450Exp2:
    case GLSLstd450Log2:
    case GLSLstd450Sqrt:
    case GLSLstd450InverseSqrt:
    case GLSLstd450FMin:
    case GLSLstd450FMax:
    case GLSLstd450FClamp:
    case GLSLstd450FMix:
    case GLSLstd450Step:
    case GLSLstd450SmoothStep:
    case GLSLstd450Fma: return true;
    default: return false;
    }
}

}  // namespace

ComponentReads::ComponentReads(const SpirvModule& module) : module_(module) {
    const std::vector<SpirvInstruction>& instructions = module.instructions();
    bool inFunction = false;
    for (size_t i = 0; i < instructions.size(); ++i) {
        const SpirvInstruction& instruction = instructions[i];
        if (instruction.opcode == spv::OpFunction) inFunction = true;
        if (!inFunction || instruction.opcode == spv::OpLine || instruction.opcode == spv::OpNoLine) continue;
        uint32_t result = SpirvModule::resultId(instruction);
        // NOTE: literals are indexed too; a literal that happens to equal an
        // id only adds a use that is not followed, which counts more, not less.
        for (uint32_t word : instruction.operands) {
            if (word == result) continue;
            std::vector<size_t>& users = uses_[word];
            if (users.empty() || users.back() != i) users.push_back(i);
        }
        if (instruction.opcode == spv::OpFunctionEnd) inFunction = false;
    }
}

uint32_t ComponentReads::ofValue(uint32_t value) { return ofValue(value, 0); }

uint32_t ComponentReads::throughPointer(uint32_t pointer) {
    uint32_t read = 0;
    for (size_t index : uses_[pointer]) {
        const SpirvInstruction& use = module_.instructions()[index];
        bool isBase = use.operands.size() >= 3 && use.operands[2] == pointer;
        if (use.opcode == spv::OpLoad && isBase) read |= ofValue(SpirvModule::resultId(use));
        else if ((use.opcode == spv::OpAccessChain || use.opcode == spv::OpInBoundsAccessChain) && isBase) continue;
        else return kEveryComponent;
    }
    return read;
}

uint32_t ComponentReads::ofValue(uint32_t value, int depth) {
    if (depth > kMaxDepth) return kEveryComponent;
    auto known = read_.find(value);
    if (known != read_.end()) return known->second;
    uint32_t read = 0;
    auto users = uses_.find(value);
    if (users != uses_.end())
        for (size_t index : users->second) read |= readByUse(module_.instructions()[index], value, depth + 1);
    read_[value] = read;
    return read;
}

uint32_t ComponentReads::readByUse(const SpirvInstruction& use, uint32_t value, int depth) {
    uint32_t result = SpirvModule::resultId(use);
    switch (use.opcode) {
    case spv::OpCompositeExtract: return readByExtract(use, value, depth);
    case spv::OpVectorShuffle: return readByShuffle(use, value, depth);
    case spv::OpCompositeConstruct: return readByConstruct(use, value, depth);
    case spv::OpMatrixTimesVector:
    case spv::OpVectorTimesMatrix:
    case spv::OpMatrixTimesScalar:
    case spv::OpVectorTimesScalar:
    case spv::OpTranspose: return readByProduct(use, value, depth);
    case spv::OpExtInst: {
        const SpirvInstruction* set = use.operands.size() > 3 ? module_.definition(use.operands[2]) : nullptr;
        bool glsl = set && set->opcode == spv::OpExtInstImport &&
                    SpirvModule::literalString(set->operands, 1) == "GLSL.std.450";
        return glsl && isComponentWise(use.operands[3]) ? ofValue(result, depth) : kEveryComponent;
    }
    default: return isComponentWise(use.opcode) ? ofValue(result, depth) : kEveryComponent;
    }
}

// The composite is the only id operand; the indices are literals.
uint32_t ComponentReads::readByExtract(const SpirvInstruction& use, uint32_t value, int depth) {
    if (use.operands.size() < 4 || use.operands[2] != value) return 0;
    uint32_t columns, rows;
    shape(typeOf(value), &columns, &rows);
    const SpirvInstruction* type = module_.definition(typeOf(value));
    uint32_t read = ofValue(SpirvModule::resultId(use), depth);
    if (!read) return 0;
    uint32_t first = use.operands[3];
    if (type && type->opcode == spv::OpTypeMatrix && first < columns) {
        if (use.operands.size() == 4) return (read & lowBits(rows)) << (4 * first);
        if (use.operands.size() == 5 && use.operands[4] < rows) return matrixComponentBit(first, use.operands[4]);
        return kEveryComponent;
    }
    if (type && type->opcode == spv::OpTypeVector && use.operands.size() == 4 && first < rows) return 1u << first;
    return kEveryComponent;
}

uint32_t ComponentReads::readByShuffle(const SpirvInstruction& use, uint32_t value, int depth) {
    if (use.operands.size() < 4) return kEveryComponent;
    uint32_t columns, firstSize;
    shape(typeOf(use.operands[2]), &columns, &firstSize);
    uint32_t wanted = ofValue(SpirvModule::resultId(use), depth);
    uint32_t read = 0;
    for (size_t i = 4; i < use.operands.size() && i - 4 < 32; ++i) {
        uint32_t component = use.operands[i];
        if (!(wanted & (1u << (i - 4))) || component == 0xFFFFFFFFu) continue;
        if (component < firstSize && use.operands[2] == value) read |= 1u << component;
        if (component >= firstSize && use.operands[3] == value) read |= 1u << (component - firstSize);
    }
    return read;
}

// A vector made of scalars and vectors end to end, or a matrix of columns.
uint32_t ComponentReads::readByConstruct(const SpirvInstruction& use, uint32_t value, int depth) {
    const SpirvInstruction* type = module_.definition(use.operands[0]);
    if (!type || (type->opcode != spv::OpTypeVector && type->opcode != spv::OpTypeMatrix)) return kEveryComponent;
    bool matrix = type->opcode == spv::OpTypeMatrix;
    uint32_t wanted = ofValue(SpirvModule::resultId(use), depth);
    uint32_t read = 0, offset = 0;
    for (size_t i = 2; i < use.operands.size(); ++i) {
        uint32_t columns, size;
        shape(typeOf(use.operands[i]), &columns, &size);
        uint32_t start = matrix ? 4 * uint32_t(i - 2) : offset;
        if (use.operands[i] == value && start < 32) read |= (wanted >> start) & lowBits(size);
        offset += size;
    }
    return read;
}

// Component r of M * v is row r of M's columns; component c of v * M is
// column c of M (SPIR-V's columns, which are the rows of the HLSL matrix).
uint32_t ComponentReads::readByProduct(const SpirvInstruction& use, uint32_t value, int depth) {
    if (use.operands.size() < 3) return kEveryComponent;
    uint32_t wanted = ofValue(SpirvModule::resultId(use), depth);
    if (!wanted) return 0;
    uint32_t columns, rows;
    shape(typeOf(value), &columns, &rows);
    bool left = use.operands[2] == value;
    bool right = use.operands.size() > 3 && use.operands[3] == value;
    uint32_t read = 0;
    for (uint32_t c = 0; c < columns; ++c)
        for (uint32_t r = 0; r < rows; ++r) {
            bool needed = false;
            switch (use.opcode) {
            case spv::OpMatrixTimesVector: needed = left ? (wanted >> r) & 1 : true; break;
            case spv::OpVectorTimesMatrix: needed = right ? (wanted >> c) & 1 : true; break;
            case spv::OpMatrixTimesScalar:
            case spv::OpVectorTimesScalar: needed = left ? (wanted >> (4 * c + r)) & 1 : true; break;
            case spv::OpTranspose: needed = (wanted >> (4 * r + c)) & 1; break;
            default: needed = true; break;
            }
            if (needed && (left || right)) read |= matrixComponentBit(c, r);
        }
    return read;
}

void ComponentReads::shape(uint32_t type, uint32_t* columns, uint32_t* rows) const {
    *columns = 1;
    *rows = 1;
    const SpirvInstruction* t = module_.definition(type);
    if (t && t->opcode == spv::OpTypeMatrix) {
        *columns = t->operands[2];
        t = module_.definition(t->operands[1]);
    }
    if (t && t->opcode == spv::OpTypeVector) *rows = t->operands[2];
}

uint32_t ComponentReads::typeOf(uint32_t value) const {
    const SpirvInstruction* definition = module_.definition(value);
    return definition ? SpirvModule::resultType(*definition) : 0;
}
