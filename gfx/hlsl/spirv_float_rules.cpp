#include "gfx/hlsl/spirv_float_rules.h"

#include <spirv_cross/GLSL.std.450.h>

#include <cstring>

#include "gfx/shader_code/spirv_module.h"

namespace {

uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kLowestFloat = -3.40282347e38f;
constexpr float kLn2 = 0.693147182f;

class FloatRules {
public:
    FloatRules(SpirvModule& module, bool shaderModelTwo) : module_(module), shaderModelTwo_(shaderModelTwo) {}

    void run() {
        glsl_ = extendedInstructionSet();
        std::vector<SpirvInstruction>& instructions = module_.instructions();
        size_t first = 0;
        while (first < instructions.size() && instructions[first].opcode != spv::OpFunction) ++first;
        std::vector<SpirvInstruction> functions(instructions.begin() + std::ptrdiff_t(first), instructions.end());
        for (const SpirvInstruction& instruction : functions) rewrite(instruction);
        first = 0;
        while (first < instructions.size() && instructions[first].opcode != spv::OpFunction) ++first;
        instructions.erase(instructions.begin() + std::ptrdiff_t(first), instructions.end());
        instructions.insert(instructions.end(), rewritten_.begin(), rewritten_.end());
    }

private:
    uint32_t extendedInstructionSet() const {
        for (const SpirvInstruction& instruction : module_.instructions())
            if (instruction.opcode == spv::OpExtInstImport &&
                SpirvModule::literalString(instruction.operands, 1) == "GLSL.std.450")
                return instruction.operands[0];
        return 0;
    }

    void rewrite(const SpirvInstruction& instruction) {
        const std::vector<uint32_t>& o = instruction.operands;
        if (instruction.opcode == spv::OpFDiv && isFloat(o[0])) return divide(o[0], o[1], o[2], o[3]);
        if (instruction.opcode == spv::OpExtInst && glsl_ && o[2] == glsl_ && o.size() == 5 && isFloat(o[0])) {
            if (o[3] == GLSLstd450Acos) return emitAcos(o[0], o[4], o[1]);
            if (o[3] == GLSLstd450Asin) return emitAsin(o[0], o[4], o[1]);
            if (o[3] == GLSLstd450Atan) return emitAtan(o[0], o[4], o[1]);
            if (o[3] == GLSLstd450Sqrt || o[3] == GLSLstd450InverseSqrt) return emitOfMagnitude(instruction);
            if (o[3] == GLSLstd450Log2) return emitLogarithm(instruction, kLowestFloat);
            if (o[3] == GLSLstd450Log) return emitLogarithm(instruction, kLowestFloat * kLn2);
        }
        if (instruction.opcode == spv::OpExtInst && glsl_ && o[2] == glsl_ && o.size() == 6 && isFloat(o[0]) &&
            o[3] == GLSLstd450Pow)
            return emitPower(instruction);
        bool equality = instruction.opcode == spv::OpFOrdEqual || instruction.opcode == spv::OpFUnordEqual ||
                        instruction.opcode == spv::OpFOrdNotEqual || instruction.opcode == spv::OpFUnordNotEqual;
        if (shaderModelTwo_ && equality && isFloat(typeOf(o[2]))) return compareSquare(instruction);
        rewritten_.push_back(instruction);
    }

    // ---- types and constants --------------------------------------------

    uint32_t typeOf(uint32_t id) const {
        const SpirvInstruction* definition = module_.definition(id);
        return definition ? SpirvModule::resultType(*definition) : 0;
    }

    // The component count of a float scalar or vector type, 0 for others.
    uint32_t floatComponents(uint32_t type) const {
        const SpirvInstruction* definition = module_.definition(type);
        if (!definition) return 0;
        if (definition->opcode == spv::OpTypeFloat) return definition->operands[1] == 32 ? 1 : 0;
        if (definition->opcode != spv::OpTypeVector) return 0;
        uint32_t count = definition->operands[2];
        return floatComponents(definition->operands[1]) == 1 ? count : 0;
    }

    bool isFloat(uint32_t type) const { return floatComponents(type) != 0; }

    uint32_t boolType(uint32_t floatType) {
        uint32_t scalar = module_.declare(spv::OpTypeBool, {});
        uint32_t count = floatComponents(floatType);
        return count == 1 ? scalar : module_.declare(spv::OpTypeVector, {scalar, count});
    }

    uint32_t splat(uint32_t type, float value) {
        uint32_t scalarType = module_.declare(spv::OpTypeFloat, {32});
        uint32_t scalar = module_.declare(spv::OpConstant, {scalarType, floatBits(value)});
        uint32_t count = floatComponents(type);
        if (count == 1) return scalar;
        std::vector<uint32_t> operands{type};
        operands.insert(operands.end(), count, scalar);
        return module_.declare(spv::OpConstantComposite, operands);
    }

    // ---- code -----------------------------------------------------------

    uint32_t emit(spv::Op op, uint32_t type, std::vector<uint32_t> operands, uint32_t result = 0) {
        if (!result) result = module_.newId();
        operands.insert(operands.begin(), {type, result});
        rewritten_.push_back(SpirvInstruction{op, operands});
        return result;
    }

    uint32_t glsl(uint32_t type, uint32_t instruction, std::vector<uint32_t> operands, uint32_t result = 0) {
        operands.insert(operands.begin(), {glsl_, instruction});
        return emit(spv::OpExtInst, type, operands, result);
    }

    uint32_t multiplyAdd(uint32_t type, uint32_t a, uint32_t x, float b) {
        uint32_t product = emit(spv::OpFMul, type, {a, x});
        return emit(spv::OpFAdd, type, {product, splat(type, b)});
    }

    void divide(uint32_t type, uint32_t result, uint32_t dividend, uint32_t divisor) {
        uint32_t quotient = emit(spv::OpFDiv, type, {dividend, divisor});
        uint32_t zero = emit(spv::OpFOrdEqual, boolType(type), {dividend, splat(type, 0)});
        emit(spv::OpSelect, type, {zero, dividend, quotient}, result);
    }

    // acos(|x|) = sqrt(1 - |x|) * (1.5707288 - 0.2121144|x| + 0.0742610|x|^2
    // - 0.0187293|x|^3), and pi - that for a negative x.
    uint32_t acosOf(uint32_t type, uint32_t x, uint32_t result = 0) {
        uint32_t a = glsl(type, GLSLstd450FAbs, {x});
        uint32_t p = multiplyAdd(type, splat(type, -0.0187292993f), a, 0.0742610022f);
        p = multiplyAdd(type, p, a, -0.212114394f);
        p = multiplyAdd(type, p, a, 1.57072878f);
        uint32_t rest = emit(spv::OpFSub, type, {splat(type, 1), a});
        uint32_t root = glsl(type, GLSLstd450Sqrt, {rest});
        uint32_t r = emit(spv::OpFMul, type, {root, p});
        uint32_t mirrored = emit(spv::OpFSub, type, {splat(type, kPi), r});
        uint32_t negative = emit(spv::OpFOrdLessThan, boolType(type), {x, splat(type, 0)});
        return emit(spv::OpSelect, type, {negative, mirrored, r}, result);
    }

    void emitAcos(uint32_t type, uint32_t x, uint32_t result) { acosOf(type, x, result); }

    void emitAsin(uint32_t type, uint32_t x, uint32_t result) {
        uint32_t angle = acosOf(type, x);
        emit(spv::OpFSub, type, {splat(type, kHalfPi), angle}, result);
    }

    // atan(t) = t (0.9998660 - 0.3302995t^2 + 0.1801410t^4 - 0.0851330t^6
    // + 0.0208351t^8) for |t| <= 1, pi/2 - atan(1/|x|) beyond, with x's sign.
    void emitAtan(uint32_t type, uint32_t x, uint32_t result) {
        uint32_t a = glsl(type, GLSLstd450FAbs, {x});
        uint32_t one = splat(type, 1);
        uint32_t small = glsl(type, GLSLstd450FMin, {a, one}), large = glsl(type, GLSLstd450FMax, {a, one});
        uint32_t t = emit(spv::OpFDiv, type, {small, large});
        uint32_t t2 = emit(spv::OpFMul, type, {t, t});
        uint32_t p = multiplyAdd(type, splat(type, 0.0208350997f), t2, -0.0851330012f);
        p = multiplyAdd(type, p, t2, 0.180141002f);
        p = multiplyAdd(type, p, t2, -0.330299497f);
        p = multiplyAdd(type, p, t2, 0.999866009f);
        uint32_t angle = emit(spv::OpFMul, type, {p, t});
        uint32_t beyond = emit(spv::OpFOrdGreaterThan, boolType(type), {a, one});
        uint32_t folded = emit(spv::OpFSub, type, {splat(type, kHalfPi), angle});
        uint32_t magnitude = emit(spv::OpSelect, type, {beyond, folded, angle});
        uint32_t negated = emit(spv::OpFNegate, type, {magnitude});
        uint32_t negative = emit(spv::OpFOrdLessThan, boolType(type), {x, splat(type, 0)});
        emit(spv::OpSelect, type, {negative, negated, magnitude}, result);
    }

    // The instructions that sqrt, rsqrt and the logarithms compile to (rsq,
    // then rcp for sqrt; log, then a product by ln 2 for log) take the
    // absolute value of their source, as their reference says, so that
    // sqrt(-4) is 2 where GLSL's is NaN.
    void emitOfMagnitude(const SpirvInstruction& call) {
        const std::vector<uint32_t>& o = call.operands;
        uint32_t magnitude = glsl(o[0], GLSLstd450FAbs, {o[4]});
        glsl(o[0], o[3], {magnitude}, o[1]);
    }

    // log of 0 is -FLT_MAX, not an infinity, by the reference of log; log
    // multiplies it by ln 2.
    void emitLogarithm(const SpirvInstruction& call, float ofZero) {
        const std::vector<uint32_t>& o = call.operands;
        uint32_t magnitude = glsl(o[0], GLSLstd450FAbs, {o[4]});
        uint32_t logarithm = glsl(o[0], o[3], {magnitude});
        uint32_t zero = emit(spv::OpFOrdEqual, boolType(o[0]), {magnitude, splat(o[0], 0)});
        emit(spv::OpSelect, o[0], {zero, splat(o[0], ofZero), logarithm}, o[1]);
    }

    // pow compiles to the instruction pow, which raises the absolute value
    // of x and is, by its reference, exp(y * log(x)): of a zero x that is
    // exp(y * -FLT_MAX), 0 for a positive y, 1 for 0, an infinity below.
    void emitPower(const SpirvInstruction& call) {
        const std::vector<uint32_t>& o = call.operands;
        uint32_t type = o[0];
        uint32_t magnitude = glsl(type, GLSLstd450FAbs, {o[4]});
        uint32_t power = glsl(type, GLSLstd450Pow, {magnitude, o[5]});
        uint32_t ofZero = glsl(type, GLSLstd450Exp2, {emit(spv::OpFMul, type, {o[5], splat(type, kLowestFloat)})});
        uint32_t zero = emit(spv::OpFOrdEqual, boolType(type), {magnitude, splat(type, 0)});
        emit(spv::OpSelect, type, {zero, ofZero, power}, o[1]);
    }

    void compareSquare(const SpirvInstruction& comparison) {
        const std::vector<uint32_t>& o = comparison.operands;
        uint32_t type = typeOf(o[2]);
        uint32_t difference = emit(spv::OpFSub, type, {o[2], o[3]});
        uint32_t square = emit(spv::OpFMul, type, {difference, difference});
        emit(comparison.opcode, o[0], {square, splat(type, 0)}, o[1]);
    }

    SpirvModule& module_;
    bool shaderModelTwo_;
    uint32_t glsl_ = 0;
    std::vector<SpirvInstruction> rewritten_;
};

}  // namespace

bool applyFloatRules(std::vector<uint32_t>* spirv, bool shaderModelTwo, std::string* why) {
    SpirvModule module;
    if (!module.read(spirv->data(), spirv->size())) {
        *why = "not a SPIR-V module";
        return false;
    }
    FloatRules(module, shaderModelTwo).run();
    *spirv = module.words();
    return true;
}
