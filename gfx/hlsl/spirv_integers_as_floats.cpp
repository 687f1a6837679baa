#include "gfx/hlsl/spirv_integers_as_floats.h"

#include <spirv_cross/GLSL.std.450.h>

#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "gfx/shader_code/spirv_module.h"

namespace {

bool isInterface(uint32_t storageClass) {
    switch (spv::StorageClass(storageClass)) {
    case spv::StorageClassInput:
    case spv::StorageClassOutput:
    case spv::StorageClassUniform:
    case spv::StorageClassUniformConstant:
    case spv::StorageClassPushConstant:
    case spv::StorageClassStorageBuffer: return true;
    default: return false;
    }
}

bool isAccessChain(spv::Op op) {
    return op == spv::OpAccessChain || op == spv::OpInBoundsAccessChain || op == spv::OpPtrAccessChain;
}

// Instructions whose operands after the result are all ids of values that
// change with their types and nothing else.
bool takesValuesOnly(spv::Op op) {
    switch (op) {
    case spv::OpUndef:
    case spv::OpReturnValue:
    case spv::OpFunctionCall:
    case spv::OpCopyObject:
    case spv::OpCompositeConstruct:
    case spv::OpSelect:
    case spv::OpPhi:
    case spv::OpFAdd:
    case spv::OpFSub:
    case spv::OpFMul:
    case spv::OpFDiv:
    case spv::OpFRem:
    case spv::OpFMod:
    case spv::OpFNegate:
    case spv::OpVectorTimesScalar:
    case spv::OpMatrixTimesScalar:
    case spv::OpVectorTimesMatrix:
    case spv::OpMatrixTimesVector:
    case spv::OpMatrixTimesMatrix:
    case spv::OpOuterProduct:
    case spv::OpDot:
    case spv::OpTranspose:
    case spv::OpFOrdEqual:
    case spv::OpFUnordEqual:
    case spv::OpFOrdNotEqual:
    case spv::OpFUnordNotEqual:
    case spv::OpFOrdLessThan:
    case spv::OpFUnordLessThan:
    case spv::OpFOrdGreaterThan:
    case spv::OpFUnordGreaterThan:
    case spv::OpFOrdLessThanEqual:
    case spv::OpFUnordLessThanEqual:
    case spv::OpFOrdGreaterThanEqual:
    case spv::OpFUnordGreaterThanEqual:
    case spv::OpIsNan:
    case spv::OpIsInf:
    case spv::OpLogicalEqual:
    case spv::OpLogicalNotEqual:
    case spv::OpLogicalOr:
    case spv::OpLogicalAnd:
    case spv::OpLogicalNot:
    case spv::OpAny:
    case spv::OpAll:
    case spv::OpDPdx:
    case spv::OpDPdy:
    case spv::OpFwidth:
    case spv::OpDPdxFine:
    case spv::OpDPdyFine:
    case spv::OpFwidthFine:
    case spv::OpDPdxCoarse:
    case spv::OpDPdyCoarse:
    case spv::OpFwidthCoarse:
    case spv::OpSampledImage:
    case spv::OpImage:
    case spv::OpConvertFToS:
    case spv::OpConvertFToU:
    case spv::OpConvertSToF:
    case spv::OpConvertUToF:
    case spv::OpBitcast:
    case spv::OpIAdd:
    case spv::OpISub:
    case spv::OpIMul:
    case spv::OpSDiv:
    case spv::OpUDiv:
    case spv::OpSRem:
    case spv::OpSMod:
    case spv::OpUMod:
    case spv::OpSNegate:
    case spv::OpIEqual:
    case spv::OpINotEqual:
    case spv::OpSLessThan:
    case spv::OpULessThan:
    case spv::OpSGreaterThan:
    case spv::OpUGreaterThan:
    case spv::OpSLessThanEqual:
    case spv::OpULessThanEqual:
    case spv::OpSGreaterThanEqual:
    case spv::OpUGreaterThanEqual: return true;
    default: return false;
    }
}

// Instructions that carry nothing that a type change touches.
bool isNeutral(spv::Op op) {
    switch (op) {
    case spv::OpNop:
    case spv::OpLine:
    case spv::OpNoLine:
    case spv::OpLabel:
    case spv::OpBranch:
    case spv::OpBranchConditional:
    case spv::OpSelectionMerge:
    case spv::OpLoopMerge:
    case spv::OpReturn:
    case spv::OpKill:
    case spv::OpUnreachable:
    case spv::OpTerminateInvocation:
    case spv::OpFunctionEnd: return true;
    default: return false;
    }
}

bool isBitOperation(spv::Op op) {
    switch (op) {
    case spv::OpBitwiseAnd:
    case spv::OpBitwiseOr:
    case spv::OpBitwiseXor:
    case spv::OpNot:
    case spv::OpShiftLeftLogical:
    case spv::OpShiftRightLogical:
    case spv::OpShiftRightArithmetic:
    case spv::OpBitFieldInsert:
    case spv::OpBitFieldSExtract:
    case spv::OpBitFieldUExtract:
    case spv::OpBitReverse:
    case spv::OpBitCount: return true;
    default: return false;
    }
}

bool isImageOperation(spv::Op op) { return op >= spv::OpImageSampleImplicitLod && op <= spv::OpImageQuerySamples; }

// The float operation that an integer one becomes.
spv::Op floatOperation(spv::Op op) {
    switch (op) {
    case spv::OpIAdd: return spv::OpFAdd;
    case spv::OpISub: return spv::OpFSub;
    case spv::OpIMul: return spv::OpFMul;
    case spv::OpSNegate: return spv::OpFNegate;
    // Tests on Windows show an int % taking the sign of the dividend
    // (-42 % 5 = -2, 42 % -5 = 2), as OpFRem does.
    case spv::OpSRem:
    case spv::OpSMod:
    case spv::OpUMod: return spv::OpFRem;
    case spv::OpIEqual: return spv::OpFOrdEqual;
    case spv::OpINotEqual: return spv::OpFUnordNotEqual;
    case spv::OpSLessThan:
    case spv::OpULessThan: return spv::OpFOrdLessThan;
    case spv::OpSGreaterThan:
    case spv::OpUGreaterThan: return spv::OpFOrdGreaterThan;
    case spv::OpSLessThanEqual:
    case spv::OpULessThanEqual: return spv::OpFOrdLessThanEqual;
    case spv::OpSGreaterThanEqual:
    case spv::OpUGreaterThanEqual: return spv::OpFOrdGreaterThanEqual;
    case spv::OpConvertSToF:
    case spv::OpConvertUToF: return spv::OpCopyObject;
    default: return op;
    }
}

// The GLSL.std.450 instruction on floats that one on integers becomes, or
// the same where it has none.
uint32_t floatExtendedInstruction(uint32_t instruction) {
    switch (instruction) {
    case GLSLstd450SAbs: return GLSLstd450FAbs;
    case GLSLstd450SSign: return GLSLstd450FSign;
    case GLSLstd450UMin:
    case GLSLstd450SMin: return GLSLstd450FMin;
    case GLSLstd450UMax:
    case GLSLstd450SMax: return GLSLstd450FMax;
    case GLSLstd450UClamp:
    case GLSLstd450SClamp: return GLSLstd450FClamp;
    default: return instruction;
    }
}

bool isIntegerOnlyExtended(uint32_t instruction) {
    return instruction == GLSLstd450FindILsb || instruction == GLSLstd450FindSMsb || instruction == GLSLstd450FindUMsb;
}

uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class IntegersAsFloats {
public:
    explicit IntegersAsFloats(SpirvModule& module) : module_(module) {}

    bool run(std::string* why) {
        if (!findIntegerTypes()) return true;
        floatType_ = module_.declare(spv::OpTypeFloat, {32});
        glsl_ = extendedInstructionSet();
        recordTypes();
        std::vector<SpirvInstruction> functions = functionsOfModule();
        rewriteGlobalVariables();
        if (!rewriteFunctions(functions)) {
            *why = why_;
            return false;
        }
        join();
        return true;
    }

private:
    // ---- types ----------------------------------------------------------

    bool findIntegerTypes() {
        for (const SpirvInstruction& instruction : module_.instructions())
            if (instruction.opcode == spv::OpTypeInt && instruction.operands.size() == 3 &&
                instruction.operands[1] == 32)
                integers_[instruction.operands[0]] = instruction.operands[2] != 0;
        return !integers_.empty();
    }

    uint32_t extendedInstructionSet() {
        auto& instructions = module_.instructions();
        for (const SpirvInstruction& instruction : instructions)
            if (instruction.opcode == spv::OpExtInstImport &&
                SpirvModule::literalString(instruction.operands, 1) == "GLSL.std.450")
                return instruction.operands[0];
        uint32_t id = module_.newId();
        std::vector<uint32_t> operands{id};
        std::vector<uint32_t> name = SpirvModule::literalWords("GLSL.std.450");
        operands.insert(operands.end(), name.begin(), name.end());
        size_t at = 0;
        while (at < instructions.size() && instructions[at].opcode != spv::OpMemoryModel) ++at;
        instructions.insert(instructions.begin() + std::ptrdiff_t(at),
                            SpirvInstruction{spv::OpExtInstImport, operands});
        return id;
    }

    void recordTypes() {
        for (const SpirvInstruction& instruction : module_.instructions()) {
            uint32_t result = SpirvModule::resultId(instruction), type = SpirvModule::resultType(instruction);
            if (result && type) typeOf_[result] = type;
        }
    }

    // The type with every 32-bit integer in it a float; the type itself
    // where it holds none, or is a pointer into the interface.
    uint32_t mapped(uint32_t type) {
        auto known = mapped_.find(type);
        if (known != mapped_.end()) return known->second;
        uint32_t result = mappedAnew(type);
        mapped_[type] = result;
        return result;
    }

    uint32_t mappedAnew(uint32_t type) {
        if (integers_.count(type)) return floatType_;
        const SpirvInstruction* definition = module_.definition(type);
        if (!definition) return type;
        SpirvInstruction copy = *definition;
        const std::vector<uint32_t>& o = copy.operands;
        switch (copy.opcode) {
        case spv::OpTypeVector: return changed(o[1]) ? module_.declare(spv::OpTypeVector, {mapped(o[1]), o[2]}) : type;
        case spv::OpTypeArray: return changed(o[1]) ? module_.declare(spv::OpTypeArray, {mapped(o[1]), o[2]}) : type;
        // NOTE: glslang makes int matrices (int2x2) of int vectors, which
        // SPIR-V does not allow; as floats they are what it allows.
        case spv::OpTypeMatrix: return changed(o[1]) ? module_.declare(spv::OpTypeMatrix, {mapped(o[1]), o[2]}) : type;
        case spv::OpTypePointer:
            if (isInterface(o[1]) || !changed(o[2])) return type;
            return module_.declare(spv::OpTypePointer, {o[1], mapped(o[2])});
        case spv::OpTypeStruct: return mappedStruct(type, copy);
        case spv::OpTypeFunction: {
            bool any = false;
            std::vector<uint32_t> operands;
            for (size_t i = 1; i < o.size(); ++i) {
                any = any || changed(o[i]);
                operands.push_back(mapped(o[i]));
            }
            return any ? module_.declare(spv::OpTypeFunction, operands) : type;
        }
        default: return type;
        }
    }

    // A struct of other member types is a type of its own, never shared.
    uint32_t mappedStruct(uint32_t type, const SpirvInstruction& definition) {
        bool any = false;
        std::vector<uint32_t> members;
        for (size_t i = 1; i < definition.operands.size(); ++i) {
            any = any || changed(definition.operands[i]);
            members.push_back(mapped(definition.operands[i]));
        }
        if (!any) return type;
        uint32_t id = module_.newId();
        members.insert(members.begin(), id);
        module_.addGlobal(SpirvInstruction{spv::OpTypeStruct, members});
        for (size_t m = 0; m + 1 < definition.operands.size(); ++m)
            if (!module_.memberName(type, uint32_t(m)).empty())
                module_.addMemberName(id, uint32_t(m), module_.memberName(type, uint32_t(m)));
        return id;
    }

    bool changed(uint32_t type) { return mapped(type) != type; }

    bool isIntegerScalarOrVector(uint32_t type) const {
        if (integers_.count(type)) return true;
        const SpirvInstruction* definition = module_.definition(type);
        return definition && definition->opcode == spv::OpTypeVector && integers_.count(definition->operands[1]);
    }

    uint32_t signedLike(uint32_t type) {
        uint32_t scalar = module_.declare(spv::OpTypeInt, {32, 1});
        const SpirvInstruction* definition = module_.definition(type);
        if (!definition || definition->opcode != spv::OpTypeVector) return scalar;
        uint32_t count = definition->operands[2];
        return module_.declare(spv::OpTypeVector, {scalar, count});
    }

    bool isSigned(uint32_t type) const {
        auto scalar = integers_.find(type);
        if (scalar != integers_.end()) return scalar->second;
        const SpirvInstruction* definition = module_.definition(type);
        return definition && definition->opcode == spv::OpTypeVector && isSigned(definition->operands[1]);
    }

    // ---- constants ------------------------------------------------------

    // The float constant that stands for an integer one in a value's place.
    uint32_t floatConstant(uint32_t id) {
        auto known = constants_.find(id);
        if (known != constants_.end()) return known->second;
        const SpirvInstruction* definition = module_.definition(id);
        uint32_t result = id;
        if (definition && changed(SpirvModule::resultType(*definition))) {
            SpirvInstruction copy = *definition;
            uint32_t type = mapped(copy.operands[0]);
            if (copy.opcode == spv::OpConstant && integers_.count(copy.operands[0])) {
                float value = integers_[copy.operands[0]] ? float(int32_t(copy.operands[2])) : float(copy.operands[2]);
                result = module_.declare(spv::OpConstant, {type, floatBits(value)});
            } else if (copy.opcode == spv::OpConstantComposite) {
                std::vector<uint32_t> operands{type};
                for (size_t i = 2; i < copy.operands.size(); ++i) operands.push_back(floatConstant(copy.operands[i]));
                result = module_.declare(spv::OpConstantComposite, operands);
            } else if (copy.opcode == spv::OpConstantNull || copy.opcode == spv::OpUndef) {
                result = module_.declare(copy.opcode, {type});
            }
        }
        constants_[id] = result;
        return result;
    }

    bool isIntegerConstant(uint32_t id) const {
        const SpirvInstruction* definition = module_.definition(id);
        if (!definition) return false;
        spv::Op op = definition->opcode;
        bool constant = op == spv::OpConstant || op == spv::OpConstantComposite || op == spv::OpConstantNull ||
                        op == spv::OpSpecConstant || (op == spv::OpUndef && !inFunction_.count(id));
        return constant && !definition->operands.empty() &&
               const_cast<IntegersAsFloats*>(this)->changed(definition->operands[0]);
    }

    uint32_t value(uint32_t id) { return isIntegerConstant(id) ? floatConstant(id) : id; }

    // ---- the module's sections ------------------------------------------

    size_t firstFunction() const {
        const auto& instructions = module_.instructions();
        size_t first = 0;
        while (first < instructions.size() && instructions[first].opcode != spv::OpFunction) ++first;
        return first;
    }

    // The functions as glslang wrote them; the module keeps them until the
    // rewritten ones take their place.
    std::vector<SpirvInstruction> functionsOfModule() {
        const auto& instructions = module_.instructions();
        std::vector<SpirvInstruction> functions(instructions.begin() + std::ptrdiff_t(firstFunction()),
                                                instructions.end());
        for (const SpirvInstruction& instruction : functions)
            if (uint32_t result = SpirvModule::resultId(instruction)) inFunction_.insert(result);
        return functions;
    }

    void rewriteGlobalVariables() {
        size_t end = firstFunction();
        for (size_t i = 0; i < end; ++i) {
            SpirvInstruction instruction = module_.instructions()[i];
            if (instruction.opcode != spv::OpVariable) continue;
            instruction.operands[0] = mapped(instruction.operands[0]);
            if (instruction.operands.size() > 3) instruction.operands[3] = value(instruction.operands[3]);
            variables_[i] = instruction;
            end = firstFunction();
        }
    }

    // Types and constants added at the end of the globals come before the
    // variables that use them: the variables go last.
    void join() {
        auto& instructions = module_.instructions();
        size_t first = firstFunction();
        std::vector<SpirvInstruction> result;
        std::vector<SpirvInstruction> variables;
        for (size_t i = 0; i < first; ++i)
            (instructions[i].opcode == spv::OpVariable ? variables : result).push_back(instructions[i]);
        for (SpirvInstruction& variable : variables) {
            for (const auto& rewritten : variables_)
                if (SpirvModule::resultId(rewritten.second) == SpirvModule::resultId(variable))
                    variable = rewritten.second;
        }
        result.insert(result.end(), variables.begin(), variables.end());
        result.insert(result.end(), rewritten_.begin(), rewritten_.end());
        instructions = std::move(result);
    }

    // ---- functions ------------------------------------------------------

    bool rewriteFunctions(const std::vector<SpirvInstruction>& functions) {
        for (size_t i = 0; i < functions.size(); ++i) {
            const SpirvInstruction& instruction = functions[i];
            // A conversion for a switch's selector goes before its merge.
            if (instruction.opcode == spv::OpSelectionMerge && i + 1 < functions.size() &&
                functions[i + 1].opcode == spv::OpSwitch) {
                SpirvInstruction selector = functions[i + 1];
                selector.operands[0] = asInteger(selector.operands[0]);
                emit(instruction);
                emit(selector);
                ++i;
                continue;
            }
            if (!rewrite(instruction)) return false;
        }
        return true;
    }

    void emit(SpirvInstruction instruction) { rewritten_.push_back(std::move(instruction)); }

    uint32_t emitValue(spv::Op op, uint32_t type, std::vector<uint32_t> operands, uint32_t result = 0) {
        if (!result) result = module_.newId();
        operands.insert(operands.begin(), {type, result});
        emit(SpirvInstruction{op, operands});
        return result;
    }

    uint32_t originalType(uint32_t id) const {
        auto found = typeOf_.find(id);
        return found == typeOf_.end() ? 0 : found->second;
    }

    // An integer for a place that takes one: an integer constant as it is,
    // a value (now a float) converted, truncating.
    uint32_t asInteger(uint32_t id) {
        if (isIntegerConstant(id) || !changed(originalType(id))) return id;
        uint32_t type = originalType(id);
        return emitValue(isSigned(type) ? spv::OpConvertFToS : spv::OpConvertFToU, type, {id});
    }

    bool rewrite(const SpirvInstruction& instruction) {
        SpirvInstruction copy = instruction;
        spv::Op op = copy.opcode;
        if (isNeutral(op)) return emit(copy), true;
        if (op == spv::OpFunction) {
            copy.operands[0] = mapped(copy.operands[0]);
            copy.operands[3] = mapped(copy.operands[3]);
            return emit(copy), true;
        }
        if (op == spv::OpFunctionParameter || op == spv::OpVariable) {
            copy.operands[0] = mapped(copy.operands[0]);
            if (op == spv::OpVariable && copy.operands.size() > 3) copy.operands[3] = value(copy.operands[3]);
            return emit(copy), true;
        }
        if (op == spv::OpLoad) return rewriteLoad(copy), true;
        if (op == spv::OpStore) return rewriteStore(copy), true;
        if (isAccessChain(op)) return rewriteAccessChain(copy), true;
        if (op == spv::OpCompositeExtract) return rewriteWithIds(copy, 2, 3), true;
        if (op == spv::OpCompositeInsert || op == spv::OpVectorShuffle) return rewriteWithIds(copy, 2, 4), true;
        if (op == spv::OpVectorExtractDynamic || op == spv::OpVectorInsertDynamic)
            return rewriteDynamicPick(copy), true;
        if (op == spv::OpExtInst) return rewriteExtended(copy);
        if (isBitOperation(op)) return rewriteInIntegers(copy), true;
        if (isImageOperation(op)) return rewriteImage(copy), true;
        if (takesValuesOnly(op)) return rewriteArithmetic(copy), true;
        if (!touchesIntegers(copy)) return emit(copy), true;
        why_ = "an instruction on integers that the pass does not know (opcode " + std::to_string(int(op)) + ")";
        return false;
    }

    bool touchesIntegers(const SpirvInstruction& instruction) {
        uint32_t type = SpirvModule::resultType(instruction);
        if (type && changed(type)) return true;
        for (uint32_t operand : instruction.operands)
            if (isIntegerConstant(operand) || changed(originalType(operand))) return true;
        return false;
    }

    // Operands [first, end) are ids of values; the rest literals.
    void rewriteWithIds(SpirvInstruction& instruction, size_t first, size_t end) {
        bool typed = SpirvModule::resultType(instruction) != 0;
        if (typed) instruction.operands[0] = mapped(instruction.operands[0]);
        for (size_t i = first; i < end && i < instruction.operands.size(); ++i)
            instruction.operands[i] = value(instruction.operands[i]);
        emit(instruction);
    }

    void rewriteAccessChain(SpirvInstruction& chain) {
        chain.operands[0] = mapped(chain.operands[0]);
        for (size_t i = 3; i < chain.operands.size(); ++i) chain.operands[i] = asInteger(chain.operands[i]);
        emit(chain);
    }

    void rewriteDynamicPick(SpirvInstruction& pick) {
        size_t index = pick.opcode == spv::OpVectorExtractDynamic ? 3 : 4;
        pick.operands[index] = asInteger(pick.operands[index]);
        rewriteWithIds(pick, 2, index);
    }

    bool isInterfacePointer(uint32_t pointer) const {
        const SpirvInstruction* type = module_.definition(originalType(pointer));
        return type && type->opcode == spv::OpTypePointer && isInterface(type->operands[1]);
    }

    // What the interface holds keeps its integers: read, it is converted.
    void rewriteLoad(SpirvInstruction& load) {
        uint32_t type = load.operands[0];
        if (!isInterfacePointer(load.operands[2]) || !changed(type)) return rewriteWithIds(load, 3, 3);
        uint32_t result = load.operands[1];
        load.operands[1] = module_.newId();
        emit(load);
        // NOTE: a uint of the interface holds what its register held as an
        // int (a float register of -2 read as a uint is -2).
        if (isIntegerScalarOrVector(type) && !isSigned(type)) {
            uint32_t asInt = emitValue(spv::OpBitcast, signedLike(type), {load.operands[1]});
            emitValue(spv::OpConvertSToF, mapped(type), {asInt}, result);
            return;
        }
        convert(load.operands[1], type, true, result);
    }

    void rewriteStore(SpirvInstruction& store) {
        const SpirvInstruction* pointer = module_.definition(originalType(store.operands[0]));
        uint32_t pointee = pointer && pointer->opcode == spv::OpTypePointer ? pointer->operands[2] : 0;
        uint32_t stored = value(store.operands[1]);
        if (pointee && isInterfacePointer(store.operands[0]) && changed(pointee))
            stored = convert(stored, pointee, false);
        store.operands[1] = stored;
        emit(store);
    }

    // A value of type (with integers) to its floats, or back.
    uint32_t convert(uint32_t id, uint32_t type, bool toFloat, uint32_t result = 0) {
        if (isIntegerScalarOrVector(type)) {
            spv::Op op = toFloat ? (isSigned(type) ? spv::OpConvertSToF : spv::OpConvertUToF)
                                 : (isSigned(type) ? spv::OpConvertFToS : spv::OpConvertFToU);
            return emitValue(op, toFloat ? mapped(type) : type, {id}, result);
        }
        const SpirvInstruction* definition = module_.definition(type);
        std::vector<uint32_t> parts;
        uint32_t count = 0;
        std::vector<uint32_t> partTypes;
        if (definition->opcode == spv::OpTypeStruct) {
            partTypes.assign(definition->operands.begin() + 1, definition->operands.end());
        } else if (definition->opcode == spv::OpTypeMatrix) {
            partTypes.assign(definition->operands[2], definition->operands[1]);
        } else {
            uint32_t length = 0;
            module_.constantValue(definition->operands[2], &length);
            partTypes.assign(length, definition->operands[1]);
        }
        for (uint32_t partType : partTypes) {
            uint32_t from = toFloat ? partType : mapped(partType);
            uint32_t part = emitValue(spv::OpCompositeExtract, from, {id, count++});
            parts.push_back(changed(partType) ? convert(part, partType, toFloat) : part);
        }
        return emitValue(spv::OpCompositeConstruct, toFloat ? mapped(type) : type, parts, result);
    }

    void rewriteArithmetic(SpirvInstruction& instruction) {
        spv::Op op = instruction.opcode;
        bool typed = SpirvModule::resultType(instruction) != 0;
        size_t first = typed ? 2 : 0;
        if (!touchesIntegers(instruction)) return emit(instruction);
        if (op == spv::OpBitcast) return rewriteBitcast(instruction);
        uint32_t type = typed ? instruction.operands[0] : 0;
        for (size_t i = first; i < instruction.operands.size(); ++i)
            instruction.operands[i] = value(instruction.operands[i]);
        if (typed) instruction.operands[0] = mapped(type);
        if (op == spv::OpSDiv || op == spv::OpUDiv) return divideAndTruncate(instruction);
        if (op == spv::OpConvertFToS || op == spv::OpConvertFToU) return truncate(instruction);
        instruction.opcode = floatOperation(op);
        emit(instruction);
    }

    // Tests on Windows show int division truncating (-42 / 5 = -8).
    void divideAndTruncate(SpirvInstruction& division) {
        uint32_t quotient = emitValue(spv::OpFDiv, division.operands[0], {division.operands[2], division.operands[3]});
        emitValue(spv::OpExtInst, division.operands[0], {glsl_, GLSLstd450Trunc, quotient}, division.operands[1]);
    }

    // A float converted to an int keeps the float's whole part, however
    // large: tests on Windows show (int)-1.9 = -1, and a uint 0xfffffffe
    // cast to int and back to float 4294967296.
    void truncate(SpirvInstruction& conversion) {
        emitValue(spv::OpExtInst, conversion.operands[0], {glsl_, GLSLstd450Trunc, conversion.operands[2]},
                  conversion.operands[1]);
    }

    // Between int and uint nothing changes; asint and asfloat reinterpret
    // the bits of the integer the value stands for.
    void rewriteBitcast(SpirvInstruction& cast) {
        uint32_t operand = cast.operands[2], to = cast.operands[0], result = cast.operands[1];
        bool constant = isIntegerConstant(operand);
        uint32_t from = constant ? module_.definition(operand)->operands[0] : originalType(operand);
        bool fromInteger = constant || changed(from), toInteger = changed(to);
        if (fromInteger && toInteger) {
            emitValue(spv::OpCopyObject, mapped(to), {value(operand)}, result);
        } else if (toInteger) {
            uint32_t bits = emitValue(spv::OpBitcast, to, {operand});
            convert(bits, to, true, result);
        } else {
            uint32_t bits = constant ? operand : asIntegerOfType(operand, from);
            emitValue(spv::OpBitcast, to, {bits}, result);
        }
    }

    uint32_t asIntegerOfType(uint32_t id, uint32_t type) {
        if (!type) return id;
        return emitValue(isSigned(type) ? spv::OpConvertFToS : spv::OpConvertFToU, type, {id});
    }

    // Bit operations are done on integers of the values (shader model 2 and
    // 3 have none; this keeps what they gave before).
    void rewriteInIntegers(SpirvInstruction& instruction, size_t firstOperand = 2) {
        uint32_t type = instruction.operands[0], result = instruction.operands[1];
        for (size_t i = firstOperand; i < instruction.operands.size(); ++i) {
            uint32_t operand = instruction.operands[i];
            if (!isIntegerConstant(operand) && changed(originalType(operand)))
                instruction.operands[i] = asIntegerOfType(operand, originalType(operand));
        }
        if (!changed(type)) return emit(instruction);
        instruction.operands[1] = module_.newId();
        emit(instruction);
        convert(instruction.operands[1], type, true, result);
    }

    void rewriteImage(SpirvInstruction& instruction) {
        bool typed = SpirvModule::resultType(instruction) != 0;
        for (size_t i = typed ? 2 : 0; i < instruction.operands.size(); ++i) {
            uint32_t operand = instruction.operands[i];
            if (changed(originalType(operand))) instruction.operands[i] = asInteger(operand);
        }
        if (!typed || !changed(instruction.operands[0])) return emit(instruction);
        uint32_t type = instruction.operands[0], result = instruction.operands[1];
        instruction.operands[1] = module_.newId();
        emit(instruction);
        convert(instruction.operands[1], type, true, result);
    }

    bool rewriteExtended(SpirvInstruction& instruction) {
        if (instruction.operands[2] != glsl_) {
            if (touchesIntegers(instruction)) return fail("an extended instruction on integers of another set");
            return emit(instruction), true;
        }
        uint32_t number = instruction.operands[3];
        if (isIntegerOnlyExtended(number)) return rewriteInIntegers(instruction, 4), true;
        if (number == GLSLstd450Frexp) return rewriteFrexp(instruction);
        size_t end = instruction.operands.size();
        if (number == GLSLstd450Ldexp) {
            instruction.operands[5] = asInteger(instruction.operands[5]);
            end = 5;
        }
        instruction.operands[3] = floatExtendedInstruction(number);
        rewriteWithIds(instruction, 4, end);
        return true;
    }

    // frexp's exponent is written through a pointer to integers, which is
    // now a pointer to floats: the struct form gives both parts instead.
    bool rewriteFrexp(SpirvInstruction& frexp) {
        uint32_t pointer = frexp.operands[5];
        const SpirvInstruction* pointerType = module_.definition(originalType(pointer));
        if (!pointerType || !changed(originalType(pointer))) return emit(frexp), true;
        uint32_t integerType = pointerType->operands[2];
        uint32_t mantissaType = frexp.operands[0];
        uint32_t structType = module_.newId();
        module_.addGlobal(SpirvInstruction{spv::OpTypeStruct, {structType, mantissaType, integerType}});
        uint32_t both = emitValue(spv::OpExtInst, structType, {glsl_, GLSLstd450FrexpStruct, value(frexp.operands[4])});
        emitValue(spv::OpCompositeExtract, mantissaType, {both, 0}, frexp.operands[1]);
        uint32_t exponent = emitValue(spv::OpCompositeExtract, integerType, {both, 1});
        uint32_t asFloat = convert(exponent, integerType, true);
        emit(SpirvInstruction{spv::OpStore, {pointer, asFloat}});
        return true;
    }

    bool fail(const std::string& why) {
        why_ = why;
        return false;
    }

    SpirvModule& module_;
    std::map<uint32_t, bool> integers_;  // 32-bit integer types: signed?
    uint32_t floatType_ = 0, glsl_ = 0;
    std::unordered_map<uint32_t, uint32_t> typeOf_, mapped_, constants_;
    std::set<uint32_t> inFunction_;
    std::map<size_t, SpirvInstruction> variables_;  // the global variables rewritten
    std::vector<SpirvInstruction> rewritten_;
    std::string why_;
};

}  // namespace

bool computeIntegersAsFloats(std::vector<uint32_t>* spirv, std::string* why) {
    SpirvModule module;
    if (!module.read(spirv->data(), spirv->size())) {
        *why = "not a SPIR-V module";
        return false;
    }
    if (!IntegersAsFloats(module).run(why)) return false;
    *spirv = module.words();
    return true;
}
