#include "gfx/hlsl/spirv_integer_constants.h"

#include <algorithm>
#include <map>

#include "gfx/hlsl/declared_globals.h"

namespace {

constexpr int kUnusedRegister = -1;

bool isChain(spv::Op opcode) { return opcode == spv::OpAccessChain || opcode == spv::OpInBoundsAccessChain; }

// For every id, the instructions of the functions that take it (a literal
// that happens to equal an id counts too; only loads are looked for).
class Uses {
public:
    explicit Uses(const SpirvModule& module) {
        bool inFunction = false;
        const auto& instructions = module.instructions();
        for (size_t i = 0; i < instructions.size(); ++i) {
            const SpirvInstruction& instruction = instructions[i];
            if (instruction.opcode == spv::OpFunction) inFunction = true;
            if (!inFunction) continue;
            uint32_t result = SpirvModule::resultId(instruction);
            for (size_t o = 0; o < instruction.operands.size(); ++o) {
                uint32_t operand = instruction.operands[o];
                if (operand != result && (o != 0 || !SpirvModule::resultType(instruction)))
                    users_[operand].push_back(i);
            }
        }
    }

    const std::vector<size_t>& of(uint32_t id) const {
        static const std::vector<size_t> none;
        auto found = users_.find(id);
        return found == users_.end() ? none : found->second;
    }

private:
    std::map<uint32_t, std::vector<size_t>> users_;
};

struct MemberReads {
    std::vector<size_t> chains;  // instruction indices
    std::vector<size_t> loads;
};

MemberReads readsOf(const SpirvModule& module, const Uses& uses, uint32_t blockVariable, uint32_t member) {
    MemberReads reads;
    const auto& instructions = module.instructions();
    for (size_t i = 0; i < instructions.size(); ++i) {
        const SpirvInstruction& instruction = instructions[i];
        uint32_t index = 0;
        if (!isChain(instruction.opcode) || instruction.operands.size() < 4 ||
            instruction.operands[2] != blockVariable || !module.constantValue(instruction.operands[3], &index) ||
            index != member)
            continue;
        reads.chains.push_back(i);
        for (size_t user : uses.of(instruction.operands[1]))
            if (instructions[user].opcode == spv::OpLoad) reads.loads.push_back(user);
    }
    return reads;
}

// The scalar component type of a member: its OpTypeInt, or null.
const SpirvInstruction* integerComponent(const SpirvModule& module, uint32_t type) {
    const SpirvInstruction* t = module.definition(type);
    while (t && (t->opcode == spv::OpTypeArray || t->opcode == spv::OpTypeVector))
        t = module.definition(t->operands[1]);
    return t && t->opcode == spv::OpTypeInt ? t : nullptr;
}

bool isScalarInteger(const SpirvModule& module, uint32_t type) {
    const SpirvInstruction* t = module.definition(type);
    return t && t->opcode == spv::OpTypeInt;
}

// The file a read member is read from: shader model 3's int and bool
// registers for a scalar that only counts loops or decides branches.
IntegerFile fileOf(const MemberReads& reads, const DeclaredGlobal* declaration, bool scalar, bool isSigned,
                   bool flowControlRegisters) {
    if (reads.chains.empty()) return IntegerFile::none;
    ConstantUse use = declaration ? declaration->use : ConstantUse::computed;
    bool isBool = declaration && declaration->isBool;
    if (flowControlRegisters && scalar && use == ConstantUse::loopCount && isSigned && !isBool)
        return IntegerFile::intRegisters;
    if (flowControlRegisters && scalar && use == ConstantUse::branch && isBool) return IntegerFile::boolRegisters;
    return IntegerFile::floatRegisters;
}

// ---- Types and constants --------------------------------------------------------

uint32_t floatType(SpirvModule* module) { return module->declare(spv::OpTypeFloat, {32}); }
uint32_t intType(SpirvModule* module, bool isSigned) {
    return module->declare(spv::OpTypeInt, {32, isSigned ? 1u : 0u});
}

uint32_t uniformPointer(SpirvModule* module, uint32_t pointee) {
    return module->declare(spv::OpTypePointer, {uint32_t(spv::StorageClassUniform), pointee});
}

uint32_t scalarConstant(SpirvModule* module, uint32_t type, uint32_t bits) {
    return module->declare(spv::OpConstant, {type, bits});
}

// The same constant in every component of a vector type (or the scalar).
uint32_t splat(SpirvModule* module, uint32_t type, uint32_t scalarType, uint32_t bits) {
    uint32_t scalar = scalarConstant(module, scalarType, bits);
    const SpirvInstruction* t = module->definition(type);
    if (!t || t->opcode != spv::OpTypeVector) return scalar;
    std::vector<uint32_t> operands = {type};
    operands.insert(operands.end(), t->operands[2], scalar);
    return module->declare(spv::OpConstantComposite, operands);
}

// The float array types made for integer ones, one for each.
using FloatArrays = std::map<uint32_t, uint32_t>;

// float, vecN or an array of them, for an integer type of that shape.
uint32_t asFloat(SpirvModule* module, uint32_t type, FloatArrays* arrays) {
    const SpirvInstruction* t = module->definition(type);
    if (!t || t->opcode == spv::OpTypeInt) return floatType(module);
    if (t->opcode == spv::OpTypeVector) {
        uint32_t count = t->operands[2];
        return module->declare(spv::OpTypeVector, {floatType(module), count});
    }
    if (t->opcode == spv::OpTypeArray) {
        auto known = arrays->find(type);
        if (known != arrays->end()) return known->second;
        uint32_t element = t->operands[1], length = t->operands[2];
        uint32_t array = module->newId();
        module->addGlobal(SpirvInstruction{spv::OpTypeArray, {array, asFloat(module, element, arrays), length}});
        module->setDecoration(array, spv::DecorationArrayStride, 16);
        (*arrays)[type] = array;
        return array;
    }
    return type;
}

// A scalar type, or a vector of it as long as type is a vector.
uint32_t shapedLike(SpirvModule* module, uint32_t type, uint32_t scalar) {
    const SpirvInstruction* t = module->definition(type);
    if (!t || t->opcode != spv::OpTypeVector) return scalar;
    uint32_t count = t->operands[2];
    return module->declare(spv::OpTypeVector, {scalar, count});
}

uint32_t boolsLike(SpirvModule* module, uint32_t type) {
    return shapedLike(module, type, module->declare(spv::OpTypeBool, {}));
}

// Instructions that make `result` of `type` from the float `value`: an
// integer truncates as the era's hardware reads a register used as an int;
// a bool is true where the register is not zero.
std::vector<SpirvInstruction> conversion(SpirvModule* module, uint32_t type, uint32_t result, uint32_t value,
                                         bool isBool, FloatArrays* arrays) {
    const SpirvInstruction* component = integerComponent(*module, type);
    bool isSigned = component && component->operands[2] == 1;
    if (!isBool && isSigned) return {SpirvInstruction{spv::OpConvertFToS, {type, result, value}}};
    // A negative float read as a uint keeps its bits of an int: converting
    // it to a uint directly is undefined.
    if (!isBool) {
        uint32_t asInt = module->newId();
        uint32_t intShape = shapedLike(module, type, intType(module, true));
        return {SpirvInstruction{spv::OpConvertFToS, {intShape, asInt, value}},
                SpirvInstruction{spv::OpBitcast, {type, result, asInt}}};
    }
    uint32_t conditions = boolsLike(module, type);
    uint32_t elementType = intType(module, isSigned);
    uint32_t zeroFloat = splat(module, asFloat(module, type, arrays), floatType(module), 0);
    uint32_t one = splat(module, type, elementType, 1), zero = splat(module, type, elementType, 0);
    uint32_t test = module->newId();
    return {SpirvInstruction{spv::OpFUnordNotEqual, {conditions, test, value, zeroFloat}},
            SpirvInstruction{spv::OpSelect, {type, result, test, one, zero}}};
}

}  // namespace

std::vector<IntegerConstant> classifyIntegerConstants(const SpirvModule& module, uint32_t blockVariable,
                                                      uint32_t blockType,
                                                      const std::vector<DeclaredGlobal>& declarations,
                                                      bool flowControlRegisters) {
    std::vector<IntegerConstant> constants;
    const SpirvInstruction* block = module.definition(blockType);
    Uses uses(module);
    for (uint32_t member = 0; block && member + 1 < block->operands.size(); ++member) {
        uint32_t type = block->operands[member + 1];
        const SpirvInstruction* component = integerComponent(module, type);
        if (!component) continue;
        std::string name = module.memberName(blockType, member);
        const DeclaredGlobal* declaration = nullptr;
        for (const DeclaredGlobal& global : declarations)
            if (global.name == name) declaration = &global;
        MemberReads reads = readsOf(module, uses, blockVariable, member);
        IntegerFile file = fileOf(reads, declaration, isScalarInteger(module, type), component->operands[2] == 1,
                                  flowControlRegisters);
        constants.push_back(IntegerConstant{member, declaration, file});
    }
    return constants;
}

void readFromFloatRegisters(SpirvModule* module, uint32_t blockVariable, uint32_t blockType,
                            const std::vector<IntegerConstant>& constants) {
    for (const IntegerConstant& constant : constants) {
        // What another file holds, or nothing does, is no longer read here:
        // it turns float so that the block is one of floats.
        bool isBool = constant.declaration && constant.declaration->isBool;
        // First every declaration this needs (which moves instructions),
        // then the edits, each finding its instruction by id.
        std::vector<uint32_t> chains, loads;
        {
            Uses uses(*module);
            MemberReads reads = readsOf(*module, uses, blockVariable, constant.member);
            for (size_t chain : reads.chains) chains.push_back(SpirvModule::resultId(module->instructions()[chain]));
            for (size_t load : reads.loads) loads.push_back(SpirvModule::resultId(module->instructions()[load]));
        }
        FloatArrays arrays;
        uint32_t floatMember = asFloat(module, module->definition(blockType)->operands[constant.member + 1], &arrays);
        std::map<uint32_t, uint32_t> chainPointers;
        for (uint32_t chain : chains) {
            uint32_t pointer = module->definition(chain)->operands[0];
            chainPointers[chain] =
                uniformPointer(module, asFloat(module, module->definition(pointer)->operands[2], &arrays));
        }
        struct LoadEdit {
            uint32_t id, floatType, raw;
            std::vector<SpirvInstruction> converted;
        };
        std::vector<LoadEdit> edits;
        for (uint32_t load : loads) {
            uint32_t type = module->definition(load)->operands[0], raw = module->newId();
            std::vector<SpirvInstruction> converted = conversion(module, type, load, raw, isBool, &arrays);
            edits.push_back(LoadEdit{load, asFloat(module, type, &arrays), raw, std::move(converted)});
        }
        auto& instructions = module->instructions();
        for (SpirvInstruction& instruction : instructions) {
            if (instruction.opcode == spv::OpTypeStruct && instruction.operands[0] == blockType)
                instruction.operands[constant.member + 1] = floatMember;
            if (isChain(instruction.opcode) && chainPointers.count(instruction.operands[1]))
                instruction.operands[0] = chainPointers[instruction.operands[1]];
        }
        for (LoadEdit& edit : edits) {
            auto at = std::find_if(instructions.begin(), instructions.end(), [&](const SpirvInstruction& i) {
                return i.opcode == spv::OpLoad && i.operands[1] == edit.id;
            });
            at->operands[0] = edit.floatType;
            at->operands[1] = edit.raw;
            instructions.insert(at + 1, edit.converted.begin(), edit.converted.end());
        }
    }
}

bool readFromFlowControlRegisters(SpirvModule* module, uint32_t blockVariable,
                                  const std::vector<IntegerConstant>& constants, int registersPerFile,
                                  CompileMessages* messages) {
    for (IntegerFile file : {IntegerFile::intRegisters, IntegerFile::boolRegisters}) {
        bool ints = file == IntegerFile::intRegisters;
        auto named = [&](const DeclaredGlobal* d) {
            return d ? (ints ? d->explicitIntRegister : d->explicitBoolRegister) : kUnusedRegister;
        };
        std::vector<bool> taken(size_t(registersPerFile), false);
        for (const IntegerConstant& constant : constants) {
            int r = named(constant.declaration);
            if (r >= 0 && r < registersPerFile) taken[size_t(r)] = true;
        }
        std::map<uint32_t, int> registers;  // member: register
        for (const IntegerConstant& constant : constants) {
            if (constant.file != file) continue;
            int r = named(constant.declaration);
            if (r < 0) {
                r = int(std::find(taken.begin(), taken.end(), false) - taken.begin());
                if (r < registersPerFile) taken[size_t(r)] = true;
            }
            if (r >= registersPerFile) {
                const DeclaredGlobal* d = constant.declaration;
                std::string name = d ? d->name : "a constant";
                messages->error(d ? d->file : "", d ? d->line : 1, d ? d->column : 1,
                                "'" + name + "' does not fit the " + (ints ? "int" : "bool") + " registers (" +
                                    (ints ? "i0 to i" : "b0 to b") + std::to_string(registersPerFile - 1) + ")");
                return false;
            }
            registers[constant.member] = r;
        }
        if (registers.empty()) continue;
        // { ivec4 i[16]; } or { uint b[16]; }, one register in 16 bytes.
        uint32_t element =
            ints ? module->declare(spv::OpTypeVector, {intType(module, true), 4}) : intType(module, false);
        uint32_t length = scalarConstant(module, intType(module, false), uint32_t(registersPerFile));
        uint32_t array = module->newId(), blockType = module->newId(), variable = module->newId();
        module->addGlobal(SpirvInstruction{spv::OpTypeArray, {array, element, length}});
        module->addGlobal(SpirvInstruction{spv::OpTypeStruct, {blockType, array}});
        uint32_t pointer = uniformPointer(module, blockType);
        module->addGlobal(SpirvInstruction{spv::OpVariable, {pointer, variable, uint32_t(spv::StorageClassUniform)}});
        module->setDecoration(array, spv::DecorationArrayStride, 16);
        module->setDecoration(blockType, spv::DecorationBlock, 0);
        module->setMemberDecoration(blockType, 0, spv::DecorationOffset, 0);
        module->setDecoration(variable, spv::DecorationDescriptorSet, 0);
        module->setDecoration(variable, spv::DecorationBinding, ints ? 1 : 2);
        module->addName(blockType, ints ? "$IntRegisters" : "$BoolRegisters");
        module->addMemberName(blockType, 0, ints ? "i" : "b");
        uint32_t zero = scalarConstant(module, intType(module, true), 0);
        std::map<uint32_t, uint32_t> indices;  // member: the constant of its register
        for (const auto& placed : registers)
            indices[placed.first] = scalarConstant(module, intType(module, true), uint32_t(placed.second));
        for (SpirvInstruction& instruction : module->instructions()) {
            uint32_t member = 0;
            if (!isChain(instruction.opcode) || instruction.operands.size() != 4 ||
                instruction.operands[2] != blockVariable || !module->constantValue(instruction.operands[3], &member) ||
                !indices.count(member))
                continue;
            instruction.operands = {instruction.operands[0], instruction.operands[1], variable, zero, indices[member]};
            if (ints) instruction.operands.push_back(zero);  // the count is the register's x
        }
    }
    return true;
}
