// The rules, and what they rest on:
//  - Tests on Windows (the constant allocation tests of a public HLSL test
//    suite for shader model 2 and 3, which list the registers the era's
//    compiler chose) show that only the used size of a global is reserved,
//    that larger used sizes are placed first with ties in declaration order
//    (not in the order the code reads them), that a register(cN) reserves
//    the variable's whole size even when it is unused, that a global which
//    does not fit a gap goes past it while a smaller one later fills it,
//    that an index which is not constant extends the used size to the
//    array's end, and that struct members each start a register
//    (`struct { float2 a; float b; } s : register(c2)` has b in c3.x).
//  - The used size is counted by the components the code reads, not by how
//    it names them. Tests on Windows of the constant table show a
//    `row_major float3x1` read only as `d._31` taking 3 registers and a
//    column_major one read the same way 1, a `float2x3 f23[2]` read only as
//    `f23[1]._11` taking 4 (3 for f23[0], 1 for f23[1]), a struct member
//    never read taking none. So a matrix loaded whole and then cast down,
//    swizzled or multiplied into a result of which only some components are
//    used takes the registers up to the last one those components lie in
//    (spirv_component_reads.h): the matrix instructions read one register per
//    result component (m3x3 three consecutive registers, m3x2 two, m3x4
//    four), and a register holds a column of a column_major matrix, a row
//    of a row_major one. A use that is not followed counts the whole matrix.
//  - The same tests show two register(cN) that overlap failing to compile.
//  - Tests on Windows of the constant table (ps_2_0) show samplers without
//    a register in declaration order around the ones that name theirs (s5,
//    s7 and s8 named, the others 2, 3, 4, 6, then 9 and 10 for the sampler
//    parameters of the entry point), and a global that is never read
//    absent from the table. A register named by a sampler is held even when
//    the sampler is unused (compilers before shader model 5 do so, as a
//    later compiler's compatibility tests record).
#include "gfx/hlsl/spirv_register_allocation.h"

#include <algorithm>
#include <map>

#include "gfx/hlsl/spirv_component_reads.h"
#include "gfx/hlsl/spirv_integer_constants.h"
#include "gfx/shader_code/spirv_module.h"

namespace {

constexpr uint32_t kRegisterBytes = 16;

// Where an access lands inside a global, in registers from its start.
// A column of a SPIR-V RowMajor matrix (a row of an HLSL column_major one)
// lies across as many registers as it has components: `spread` is that
// count until a component picks one of them.
struct AccessState {
    uint32_t type = 0;
    bool rowMajor = false;
    int offset = 0;
    int spread = 0;
    bool whole = false;  // an index that is not constant: the rest of the type is read
};

class Layout {
public:
    explicit Layout(const SpirvModule& module) : module_(module) {}

    // Registers that a value of the type takes in the register file.
    int registers(uint32_t type, bool rowMajor) const {
        const SpirvInstruction* t = module_.definition(type);
        if (!t) return 1;
        switch (t->opcode) {
        case spv::OpTypeMatrix: {
            int columns = int(t->operands[2]);
            return rowMajor ? componentsOf(t->operands[1]) : columns;
        }
        case spv::OpTypeArray: return arrayLength(*t) * registers(t->operands[1], rowMajor);
        case spv::OpTypeStruct: {
            int total = 0;
            for (uint32_t member = 0; member + 1 < t->operands.size(); ++member)
                total += registers(t->operands[member + 1], memberRowMajor(type, member));
            return total;
        }
        default: return 1;
        }
    }

    int memberStart(uint32_t structType, uint32_t member) const {
        const SpirvInstruction* t = module_.definition(structType);
        int start = 0;
        for (uint32_t before = 0; t && before < member && before + 1 < t->operands.size(); ++before)
            start += registers(t->operands[before + 1], memberRowMajor(structType, before));
        return start;
    }

    bool memberRowMajor(uint32_t structType, uint32_t member) const {
        return module_.memberDecoration(structType, member, spv::DecorationRowMajor);
    }

    int arrayLength(const SpirvInstruction& array) const {
        uint32_t length = 1;
        module_.constantValue(array.operands[2], &length);
        return int(length);
    }

    int componentsOf(uint32_t vectorType) const {
        const SpirvInstruction* t = module_.definition(vectorType);
        return t && t->opcode == spv::OpTypeVector ? int(t->operands[2]) : 1;
    }

    // One index of an access chain applied to state.
    void step(AccessState* state, uint32_t index) const {
        if (state->whole) return;
        const SpirvInstruction* t = module_.definition(state->type);
        uint32_t constant = 0;
        bool known = module_.constantValue(index, &constant);
        if (!t) return;
        switch (t->opcode) {
        case spv::OpTypeStruct:
            state->offset += memberStart(state->type, constant);
            state->rowMajor = memberRowMajor(state->type, constant);
            state->type = t->operands[1 + constant];
            return;
        case spv::OpTypeArray:
            if (!known) {
                state->whole = true;
                return;
            }
            state->offset += int(constant) * registers(t->operands[1], state->rowMajor);
            state->type = t->operands[1];
            return;
        case spv::OpTypeMatrix:
            if (!known) {
                state->whole = true;
            } else if (state->rowMajor) {
                state->spread = componentsOf(t->operands[1]);
                state->type = t->operands[1];
            } else {
                state->offset += int(constant);
                state->type = t->operands[1];
            }
            return;
        case spv::OpTypeVector:
            if (state->spread && known) {
                state->offset += int(constant);
                state->spread = 0;
            } else if (state->spread) {
                state->whole = true;
            }
            return;
        default: return;
        }
    }

    // The registers past the global's start up to the last one the access reads.
    int end(const AccessState& state, uint32_t memberType, bool memberRowMajor) const {
        if (state.whole) return registers(memberType, memberRowMajor);
        if (state.spread) return state.offset + state.spread;
        return state.offset + registers(state.type, state.rowMajor);
    }

    // A matrix, or a column that lies across registers, of which the code
    // may read only some components once it is loaded.
    bool readInPart(const AccessState& state) const {
        const SpirvInstruction* t = module_.definition(state.type);
        if (state.whole || !t) return false;
        return state.spread ? t->opcode == spv::OpTypeVector : t->opcode == spv::OpTypeMatrix;
    }

    // end() of such an access when only the components read (bits of
    // ComponentReads) are: the register of a component is its SPIR-V row in
    // a RowMajor matrix (a column of the HLSL matrix), else its column.
    int endOfRead(const AccessState& state, uint32_t read) const {
        const SpirvInstruction* t = module_.definition(state.type);
        int columns = state.spread ? 1 : int(t->operands[2]);
        int rows = state.spread ? state.spread : componentsOf(t->operands[1]);
        int last = -1;
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                if (read & matrixComponentBit(uint32_t(c), uint32_t(r)))
                    last = std::max(last, state.spread || state.rowMajor ? r : c);
        return last < 0 ? 0 : state.offset + last + 1;
    }

    // Every struct below the block: its members one after another, each
    // starting a register; every array: elements a whole number of
    // registers apart.
    void rewrite(SpirvModule* module, uint32_t type, bool rowMajor) const {
        const SpirvInstruction* t = module_.definition(type);
        if (!t) return;
        if (t->opcode == spv::OpTypeArray) {
            uint32_t element = t->operands[1];
            module->setDecoration(type, spv::DecorationArrayStride,
                                  kRegisterBytes * uint32_t(registers(element, rowMajor)));
            rewrite(module, element, rowMajor);
        } else if (t->opcode == spv::OpTypeStruct) {
            std::vector<uint32_t> members(t->operands.begin() + 1, t->operands.end());
            for (uint32_t member = 0; member < members.size(); ++member) {
                module->setMemberDecoration(type, member, spv::DecorationOffset,
                                            kRegisterBytes * uint32_t(memberStart(type, member)));
                rewrite(module, members[member], memberRowMajor(type, member));
            }
        }
    }

private:
    const SpirvModule& module_;
};

struct BlockMember {
    uint32_t index;
    uint32_t type;
    bool rowMajor;
    int size;      // registers of its type
    int usedSize;  // 0 when never read
    const DeclaredGlobal* declaration;
    int placed = -1;
};

void fail(CompileMessages* messages, const DeclaredGlobal* declaration, const std::string& text) {
    if (declaration) messages->error(declaration->file, declaration->line, declaration->column, text);
    else messages->error("", 1, 1, text);
}

// Two declarations naming one register that the entry reads through both:
// the era's compiler's "error X4500: overlapping register semantics not yet
// implemented 's4'", as its output in public logs shows, then our words.
void overlapping(CompileMessages* messages, const DeclaredGlobal* declaration, const std::string& shared,
                 const std::string& why) {
    std::string text = "overlapping register semantics not yet implemented '" + shared + "': " + why;
    if (declaration)
        messages->error(declaration->file, declaration->line, declaration->column, MessageCode::overlappingRegisters,
                        text);
    else messages->error("", 1, 1, MessageCode::overlappingRegisters, text);
}

const DeclaredGlobal* declared(const std::vector<DeclaredGlobal>& list, const std::string& name) {
    for (const DeclaredGlobal& global : list)
        if (global.name == name) return &global;
    return nullptr;
}

// The uniform variable of the global constant block and its struct type.
bool findConstantBlock(const SpirvModule& module, uint32_t* variable, uint32_t* blockType) {
    for (const SpirvInstruction& instruction : module.instructions()) {
        if (instruction.opcode != spv::OpVariable || instruction.operands.size() < 3 ||
            instruction.operands[2] != spv::StorageClassUniform)
            continue;
        const SpirvInstruction* pointer = module.definition(instruction.operands[0]);
        if (!pointer || pointer->opcode != spv::OpTypePointer) continue;
        uint32_t pointee = pointer->operands[2];
        if (module.name(pointee) != "$Global") continue;
        *variable = instruction.operands[1];
        *blockType = pointee;
        return true;
    }
    return false;
}

bool isAccessChain(spv::Op opcode) { return opcode == spv::OpAccessChain || opcode == spv::OpInBoundsAccessChain; }

// The used size of every member: the furthest register any access chain
// into the block reads.
void measureUse(const SpirvModule& module, const Layout& layout, uint32_t blockVariable,
                std::vector<BlockMember>* members) {
    struct Chain {
        uint32_t member;
        AccessState state;
    };
    std::map<uint32_t, Chain> chains;
    ComponentReads reads(module);
    for (const SpirvInstruction& instruction : module.instructions()) {
        if (!isAccessChain(instruction.opcode) || instruction.operands.size() < 4) continue;
        uint32_t base = instruction.operands[2];
        Chain chain;
        size_t first = 3;
        if (base == blockVariable) {
            uint32_t member = 0;
            if (!module.constantValue(instruction.operands[3], &member) || member >= members->size()) continue;
            const BlockMember& m = (*members)[member];
            chain = Chain{member, AccessState{m.type, m.rowMajor, 0, 0, false}};
            first = 4;
        } else if (chains.count(base)) {
            chain = chains[base];
        } else {
            continue;
        }
        for (size_t i = first; i < instruction.operands.size(); ++i) layout.step(&chain.state, instruction.operands[i]);
        uint32_t pointer = instruction.operands[1];
        chains[pointer] = chain;
        BlockMember& m = (*members)[chain.member];
        int end = layout.readInPart(chain.state) ? layout.endOfRead(chain.state, reads.throughPointer(pointer))
                                                 : layout.end(chain.state, m.type, m.rowMajor);
        m.usedSize = std::max(m.usedSize, end);
    }
}

bool fits(const std::vector<bool>& taken, int first, int count) {
    for (int r = first; r < first + count; ++r)
        if (r < int(taken.size()) && taken[size_t(r)]) return false;
    return true;
}

void take(std::vector<bool>* taken, int first, int count) {
    if (int(taken->size()) < first + count) taken->resize(size_t(first + count), false);
    for (int r = first; r < first + count; ++r) (*taken)[size_t(r)] = true;
}

std::string registerName(char file, int index) { return std::string(1, file) + std::to_string(index); }

bool placeFloatConstants(SpirvModule* module, const DeclaredGlobals& globals, const RegisterLimits& limits,
                         CompileMessages* messages) {
    uint32_t variable = 0, blockType = 0;
    if (!findConstantBlock(*module, &variable, &blockType)) return true;
    Layout layout(*module);
    const SpirvInstruction* block = module->definition(blockType);
    std::vector<BlockMember> members;
    for (uint32_t i = 0; i + 1 < block->operands.size(); ++i) {
        uint32_t type = block->operands[i + 1];
        bool rowMajor = layout.memberRowMajor(blockType, i);
        members.push_back(BlockMember{i, type, rowMajor, layout.registers(type, rowMajor), 0,
                                      declared(globals.constants, module->memberName(blockType, i))});
    }
    measureUse(*module, layout, variable, &members);

    std::vector<bool> taken;
    std::vector<const DeclaredGlobal*> holder;
    for (BlockMember& member : members) {
        const DeclaredGlobal* declaration = member.declaration;
        if (!declaration || declaration->explicitRegister < 0) continue;
        int first = declaration->explicitRegister;
        // NOTE: tests on Windows show two constants naming the same register
        // refused only where the entry reads both, each over the registers
        // it reads (an array read only at [0] holds its first one there).
        for (int r = first; r < first + member.usedSize; ++r) {
            if (r < int(holder.size()) && holder[size_t(r)]) {
                overlapping(messages, declaration, registerName('c', r),
                            "'" + declaration->name + "' is given register " + registerName('c', r) + ", which '" +
                                holder[size_t(r)]->name + "' holds already");
                return false;
            }
            if (int(holder.size()) <= r) holder.resize(size_t(r + 1), nullptr);
            holder[size_t(r)] = declaration;
        }
        take(&taken, first, member.size);
        member.placed = first;
    }
    std::vector<BlockMember*> unplaced;
    for (BlockMember& member : members)
        if (member.placed < 0 && member.usedSize > 0) unplaced.push_back(&member);
    std::stable_sort(unplaced.begin(), unplaced.end(),
                     [](const BlockMember* a, const BlockMember* b) { return a->usedSize > b->usedSize; });
    for (BlockMember* member : unplaced) {
        int first = 0;
        while (!fits(taken, first, member->usedSize)) ++first;
        take(&taken, first, member->usedSize);
        member->placed = first;
    }
    for (BlockMember& member : members) {
        bool used = member.usedSize > 0;
        if (used && member.placed + member.usedSize > limits.floatConstants) {
            fail(messages, member.declaration,
                 "'" + (member.declaration ? member.declaration->name : module->memberName(blockType, member.index)) +
                     "' does not fit the float constant registers (c0 to " +
                     registerName('c', limits.floatConstants - 1) + ")");
            return false;
        }
        // What the entry never reads sits at 0, where it lengthens nothing.
        uint32_t offset = used ? kRegisterBytes * uint32_t(member.placed) : 0;
        module->setMemberDecoration(blockType, member.index, spv::DecorationOffset, offset);
        layout.rewrite(module, member.type, member.rowMajor);
    }
    return true;
}

// Before the float constants: what is computed with becomes one of them.
bool placeIntegerConstants(SpirvModule* module, const DeclaredGlobals& globals, const RegisterLimits& limits,
                           CompileMessages* messages) {
    uint32_t variable = 0, blockType = 0;
    if (!findConstantBlock(*module, &variable, &blockType)) return true;
    std::vector<IntegerConstant> constants =
        classifyIntegerConstants(*module, variable, blockType, globals.constants, limits.flowControl > 0);
    if (!readFromFlowControlRegisters(module, variable, constants, limits.flowControl, messages)) return false;
    readFromFloatRegisters(module, variable, blockType, constants);
    return true;
}

bool isSamplerType(const SpirvModule& module, uint32_t type) {
    const SpirvInstruction* t = module.definition(type);
    while (t && (t->opcode == spv::OpTypeArray || t->opcode == spv::OpTypeRuntimeArray))
        t = module.definition(t->operands[1]);
    return t &&
           (t->opcode == spv::OpTypeSampledImage || t->opcode == spv::OpTypeSampler || t->opcode == spv::OpTypeImage);
}

bool placeSamplers(SpirvModule* module, const DeclaredGlobals& globals, const RegisterLimits& limits,
                   CompileMessages* messages) {
    struct Sampler {
        uint32_t id;
        const DeclaredGlobal* declaration;
        size_t order;
    };
    std::vector<Sampler> samplers;
    for (const SpirvInstruction& instruction : module->instructions()) {
        if (instruction.opcode != spv::OpVariable || instruction.operands.size() < 3 ||
            instruction.operands[2] != spv::StorageClassUniformConstant)
            continue;
        const SpirvInstruction* pointer = module->definition(instruction.operands[0]);
        if (!pointer || !isSamplerType(*module, pointer->operands[2])) continue;
        uint32_t id = instruction.operands[1];
        const DeclaredGlobal* declaration = declared(globals.samplers, module->name(id));
        size_t order =
            declaration ? size_t(declaration - globals.samplers.data()) : globals.samplers.size() + samplers.size();
        samplers.push_back(Sampler{id, declaration, order});
    }
    std::stable_sort(samplers.begin(), samplers.end(),
                     [](const Sampler& a, const Sampler& b) { return a.order < b.order; });
    std::vector<bool> taken;
    for (const DeclaredGlobal& global : globals.samplers)
        if (global.explicitRegister >= 0) take(&taken, global.explicitRegister, 1);
    std::map<int, const Sampler*> named;  // the samplers the entry reads, by the register they name
    for (const Sampler& sampler : samplers) {
        int unit = sampler.declaration ? sampler.declaration->explicitRegister : -1;
        if (unit < 0) continue;
        auto holder = named.emplace(unit, &sampler);
        if (holder.second) continue;
        overlapping(messages, sampler.declaration, registerName('s', unit),
                    "'" + module->name(sampler.id) + "' is given register " + registerName('s', unit) + ", which '" +
                        module->name(holder.first->second->id) + "' holds already");
        return false;
    }
    for (const Sampler& sampler : samplers) {
        int unit = sampler.declaration ? sampler.declaration->explicitRegister : -1;
        if (unit < 0) {
            unit = 0;
            while (!fits(taken, unit, 1)) ++unit;
            take(&taken, unit, 1);
        }
        if (unit >= limits.samplers) {
            fail(messages, sampler.declaration,
                 "'" + module->name(sampler.id) + "' does not fit the sampler registers (s0 to " +
                     registerName('s', limits.samplers - 1) + ")");
            return false;
        }
        module->setDecoration(sampler.id, spv::DecorationBinding, uint32_t(unit));
    }
    return true;
}

}  // namespace

bool allocateRegisters(std::vector<uint32_t>* spirv, const DeclaredGlobals& globals, const RegisterLimits& limits,
                       CompileMessages* messages) {
    SpirvModule module;
    if (!module.read(spirv->data(), spirv->size())) {
        messages->error("", 1, 1, "the compiler produced byte code that cannot be read");
        return false;
    }
    if (!placeIntegerConstants(&module, globals, limits, messages) ||
        !placeFloatConstants(&module, globals, limits, messages) || !placeSamplers(&module, globals, limits, messages))
        return false;
    *spirv = module.words();
    return true;
}
