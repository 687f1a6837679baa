#include "gfx/hlsl/spirv_positive_divisors.h"

#include <spirv_cross/GLSL.std.450.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

// Deeper chains are taken for unknown: divisors are short expressions.
constexpr int kDepthLimit = 24;

float floatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// NOTE: a bound must be a normal float: llvmpipe flushes subnormals to
// zero, so a divisor of 1e-40 divides by zero there.
float normalOrNothing(float bound) { return bound >= FLT_MIN ? bound : 0; }

class PositiveDivisors {
public:
    explicit PositiveDivisors(SpirvModule* module) : module_(module) {}

    void run() {
        std::vector<SpirvInstruction>& code = module_->instructions();
        std::set<uint32_t> freed;
        for (SpirvInstruction& instruction : code) {
            const SpirvInstruction* quotient = plainQuotientOf(instruction);
            if (!quotient) continue;
            // The pick becomes a copy of the quotient's own instruction under
            // the pick's id; the pick's compare and quotient go if nothing
            // else reads them.
            freed.insert(instruction.operands[2]);
            freed.insert(instruction.operands[4]);
            SpirvInstruction plain = *quotient;
            plain.operands[1] = instruction.operands[1];
            instruction = std::move(plain);
        }
        if (!freed.empty()) removeUnread(freed);
    }

private:
    // ---- the pattern ------------------------------------------------------

    // The division or product of a select(x == 0, x, x / d) or (x * p) whose
    // d or p is positive, or null.
    const SpirvInstruction* plainQuotientOf(const SpirvInstruction& select) {
        if (select.opcode != spv::OpSelect || select.operands.size() != 5) return nullptr;
        uint32_t kept = select.operands[3];
        const SpirvInstruction* compare = module_->definition(select.operands[2]);
        if (!compare || compare->opcode != spv::OpFOrdEqual || compare->operands[2] != kept ||
            !isZero(compare->operands[3]))
            return nullptr;
        const SpirvInstruction* quotient = module_->definition(select.operands[4]);
        if (!quotient || quotient->operands.size() != 4 || !isFloat(quotient->operands[0])) return nullptr;
        const std::vector<uint32_t>& o = quotient->operands;
        bool positive = false;
        if (quotient->opcode == spv::OpFDiv) positive = o[2] == kept && lowerBound(o[3]) > 0;
        // NOTE: glslang's optimizer makes a division by a constant a product
        // by its reciprocal. Zero times inf is NaN, so a factor must be known
        // finite too: only constants are.
        if (quotient->opcode == spv::OpFMul || quotient->opcode == spv::OpVectorTimesScalar)
            positive = (o[2] == kept && isFinitePositiveConstant(o[3])) ||
                       (quotient->opcode == spv::OpFMul && o[3] == kept && isFinitePositiveConstant(o[2]));
        return positive ? quotient : nullptr;
    }

    bool isFinitePositiveConstant(uint32_t id) {
        const SpirvInstruction* constant = module_->definition(id);
        if (!constant) return false;
        if (constant->opcode == spv::OpConstant)
            return isFloat(constant->operands[0]) && std::isfinite(floatOf(constant->operands[2])) &&
                   lowerBound(id) > 0;
        if (constant->opcode != spv::OpConstantComposite) return false;
        std::vector<uint32_t> components(constant->operands.begin() + 2, constant->operands.end());
        for (uint32_t component : components)
            if (!isFinitePositiveConstant(component)) return false;
        return !components.empty();
    }

    bool isZero(uint32_t id) const {
        const SpirvInstruction* constant = module_->definition(id);
        if (!constant) return false;
        if (constant->opcode == spv::OpConstantNull) return true;
        if (constant->opcode == spv::OpConstant)
            return isFloat(constant->operands[0]) && floatOf(constant->operands[2]) == 0;
        if (constant->opcode != spv::OpConstantComposite) return false;
        for (size_t i = 2; i < constant->operands.size(); ++i)
            if (!isZero(constant->operands[i])) return false;
        return true;
    }

    bool isGlslInstructionSet(uint32_t id) const {
        const SpirvInstruction* set = module_->definition(id);
        return set && set->opcode == spv::OpExtInstImport &&
               SpirvModule::literalString(set->operands, 1) == "GLSL.std.450";
    }

    // A 32-bit float scalar or a vector of them.
    bool isFloat(uint32_t type) const {
        const SpirvInstruction* definition = module_->definition(type);
        if (definition && definition->opcode == spv::OpTypeVector)
            definition = module_->definition(definition->operands[1]);
        return definition && definition->opcode == spv::OpTypeFloat && definition->operands[1] == 32;
    }

    // ---- what is positive -------------------------------------------------

    // What is known of a float value, per component. low: a normal float no
    // component is below, 0 where none is known (a value with one is neither
    // zero nor NaN). grouped: no lower than any part of the products the value
    // is made of, however a driver regroups them (its optimizer may make
    // (d * a) * b into d * (a * b), where a * b alone may flush to zero):
    // the product of each factor's low, taken as 1 where it is above 1.
    struct Bound {
        float low = 0;
        float grouped = 0;
    };

    static Bound leaf(float low) { return low > 0 ? Bound{low, std::min(low, 1.0f)} : Bound{}; }

    Bound boundOf(uint32_t id, int depth = 0) {
        auto assumed = assumptions_.find(id);
        if (assumed != assumptions_.end()) {
            provisional_ = true;
            return leaf(assumed->second);
        }
        auto known = known_.find(id);
        if (known != known_.end()) return known->second;
        if (depth > kDepthLimit) {
            provisional_ = true;
            return Bound{};
        }
        bool outer = provisional_;
        provisional_ = false;
        Bound bound = boundOfDefinition(id, depth + 1);
        // What holds only under a loop's assumption, or was cut short, holds
        // for this question alone.
        if (!provisional_) known_[id] = bound;
        provisional_ = provisional_ || outer;
        return bound;
    }

    float lowerBound(uint32_t id) { return boundOf(id).low; }

    Bound boundOfDefinition(uint32_t id, int depth) {
        const SpirvInstruction* definition = module_->definition(id);
        if (!definition || !isFloat(SpirvModule::resultType(*definition))) return Bound{};
        std::vector<uint32_t> o = definition->operands;  // the definition may move
        switch (definition->opcode) {
        case spv::OpConstant: return leaf(normalOrNothing(floatOf(o[2])));
        case spv::OpConstantComposite:
        case spv::OpCompositeConstruct: return lowestOf(o, 2, o.size(), depth);
        case spv::OpVectorShuffle:
            // A component of 0xFFFFFFFF is undefined.
            if (std::find(o.begin() + 4, o.end(), 0xFFFFFFFFu) != o.end()) return Bound{};
            return lowestOf(o, 2, 4, depth);
        case spv::OpCompositeExtract:
        case spv::OpCopyObject: return boundOf(o[2], depth);
        case spv::OpFMul:
        case spv::OpVectorTimesScalar: return productBound(boundOf(o[2], depth), boundOf(o[3], depth));
        case spv::OpFAdd: return sumBound(boundOf(o[2], depth), boundOf(o[3], depth));
        case spv::OpPhi: return leaf(phiBound(id, o, depth));
        case spv::OpExtInst:
            // glslang's optimizer fuses a product and a sum into one.
            if (o.size() != 7 || o[3] != GLSLstd450Fma || !isGlslInstructionSet(o[2])) return Bound{};
            return sumBound(productBound(boundOf(o[4], depth), boundOf(o[5], depth)), boundOf(o[6], depth));
        default: return Bound{};
        }
    }

    Bound lowestOf(const std::vector<uint32_t>& o, size_t first, size_t end, int depth) {
        if (first >= end) return Bound{};
        Bound lowest{INFINITY, INFINITY};
        for (size_t i = first; i < end && lowest.low > 0; ++i) {
            Bound bound = boundOf(o[i], depth);
            if (bound.low <= 0) return Bound{};
            lowest = Bound{std::min(lowest.low, bound.low), std::min(lowest.grouped, bound.grouped)};
        }
        return lowest;
    }

    // NOTE: a product of positives is never NaN (inf times a positive is
    // inf); the bounds are rounded towards zero, so that they hold in any
    // rounding of the product and where the driver fuses it with a sum.
    static Bound productBound(Bound a, Bound b) {
        if (a.low <= 0 || b.low <= 0) return Bound{};
        float grouped = normalOrNothing(productRoundedDown(a.grouped, b.grouped));
        if (grouped <= 0) return Bound{};
        return Bound{productRoundedDown(a.low, b.low), grouped};
    }

    // The product of two floats is exact in a double.
    static float productRoundedDown(float a, float b) {
        double exact = double(a) * double(b);
        float rounded = float(exact);
        return double(rounded) > exact ? std::nextafter(rounded, 0.0f) : rounded;
    }

    // A positive added to a positive leaves each as large at least, in any
    // rounding, and makes no NaN (inf + inf is inf).
    static Bound sumBound(Bound a, Bound b) { return a.low > 0 && b.low > 0 ? leaf(std::max(a.low, b.low)) : Bound{}; }

    // A loop's variable: the bound of the values it starts from, if each of
    // its values stays at it when the variable itself is at it (induction
    // over the iterations), and is made of it by no factor below 1, which a
    // driver that unrolls the loop could gather into one that flushes to zero.
    float phiBound(uint32_t id, const std::vector<uint32_t>& o, int depth) {
        assumptions_[id] = 0;
        float assumed = INFINITY;
        for (size_t i = 2; i + 1 < o.size(); i += 2) {
            float low = boundOf(o[i], depth).low;
            if (low > 0) assumed = std::min(assumed, low);
        }
        bool holds = assumed < INFINITY;
        assumptions_[id] = assumed;
        for (size_t i = 2; holds && i + 1 < o.size(); i += 2) {
            Bound bound = boundOf(o[i], depth);
            holds = bound.low >= assumed && bound.grouped >= std::min(assumed, 1.0f);
        }
        assumptions_.erase(id);
        provisional_ = true;
        return holds ? assumed : 0;
    }

    // ---- clean-up ---------------------------------------------------------

    void removeUnread(const std::set<uint32_t>& freed) {
        std::map<uint32_t, int> reads;
        for (const SpirvInstruction& instruction : module_->instructions()) {
            uint32_t result = SpirvModule::resultId(instruction);
            for (uint32_t word : instruction.operands)
                if (word != result && freed.count(word)) ++reads[word];
        }
        std::vector<SpirvInstruction>& code = module_->instructions();
        code.erase(std::remove_if(code.begin(), code.end(),
                                  [&](const SpirvInstruction& instruction) {
                                      uint32_t result = SpirvModule::resultId(instruction);
                                      return freed.count(result) && !reads[result];
                                  }),
                   code.end());
    }

    SpirvModule* module_;
    std::map<uint32_t, Bound> known_;
    std::map<uint32_t, float> assumptions_;  // of the loop variables under induction
    bool provisional_ = false;
};

}  // namespace

void dropZeroPicksOfPositiveDivisors(SpirvModule* module) { PositiveDivisors(module).run(); }
