#include "gfx/hlsl/spirv_bool_matrices.h"

#include <algorithm>

namespace {

bool isBoolVector(const SpirvModule& module, uint32_t type) {
    const SpirvInstruction* vector = module.definition(type);
    if (!vector || vector->opcode != spv::OpTypeVector) return false;
    const SpirvInstruction* component = module.definition(vector->operands[1]);
    return component && component->opcode == spv::OpTypeBool;
}

size_t indexOf(const SpirvModule& module, uint32_t id) {
    const std::vector<SpirvInstruction>& instructions = module.instructions();
    for (size_t i = 0; i < instructions.size(); ++i)
        if (SpirvModule::resultId(instructions[i]) == id) return i;
    return instructions.size();
}

// Moves the global that defines id to just before position, when it stands
// after it; a type or a constant of scalars depends on nothing after it.
void placeBefore(SpirvModule* module, uint32_t id, size_t position) {
    std::vector<SpirvInstruction>& instructions = module->instructions();
    size_t at = indexOf(*module, id);
    if (at <= position || at == instructions.size()) return;
    SpirvInstruction moved = instructions[at];
    instructions.erase(instructions.begin() + std::ptrdiff_t(at));
    instructions.insert(instructions.begin() + std::ptrdiff_t(position), std::move(moved));
}

// The matrix type at position, rewritten as an array of its columns whose
// length is a constant defined before it.
void rewriteAsArray(SpirvModule* module, size_t position) {
    const uint32_t matrix = module->instructions()[position].operands[0];
    const uint32_t column = module->instructions()[position].operands[1];
    const uint32_t count = module->instructions()[position].operands[2];
    const uint32_t uintType = module->declare(spv::OpTypeInt, {32, 0});
    placeBefore(module, uintType, position);
    position = indexOf(*module, matrix);
    const uint32_t length = module->declare(spv::OpConstant, {uintType, count});
    placeBefore(module, length, position);
    position = indexOf(*module, matrix);
    module->instructions()[position] = SpirvInstruction{spv::OpTypeArray, {matrix, column, length}};
}

}  // namespace

void storeBoolMatricesAsArrays(SpirvModule* module) {
    std::vector<uint32_t> matrices;
    for (const SpirvInstruction& instruction : module->instructions())
        if (instruction.opcode == spv::OpTypeMatrix && isBoolVector(*module, instruction.operands[1]))
            matrices.push_back(instruction.operands[0]);
    for (uint32_t matrix : matrices) rewriteAsArray(module, indexOf(*module, matrix));
}
