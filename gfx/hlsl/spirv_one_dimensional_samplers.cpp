// sampler1D as Direct3D 9 binds it: a stage holds a 2D texture, and a
// one-dimensional read of a texture one texel high reads its one row. The
// device binds no 1D textures, so a sampler1D becomes a sampler2D whose
// reads take the middle of that row: tex1D(s, u) reads (u, 0.5).
#include "gfx/hlsl/spirv_one_dimensional_samplers.h"

#include <set>

namespace {

bool isSampling(spv::Op opcode) {
    switch (opcode) {
    case spv::OpImageSampleImplicitLod:
    case spv::OpImageSampleExplicitLod:
    case spv::OpImageSampleProjImplicitLod:
    case spv::OpImageSampleProjExplicitLod: return true;
    default: return false;
    }
}

bool isProjective(spv::Op opcode) {
    return opcode == spv::OpImageSampleProjImplicitLod || opcode == spv::OpImageSampleProjExplicitLod;
}

class Widening {
public:
    explicit Widening(SpirvModule* module) : module_(module) {
        floatType_ = module->declare(spv::OpTypeFloat, {32});
        vec2_ = module->declare(spv::OpTypeVector, {floatType_, 2});
        vec3_ = module->declare(spv::OpTypeVector, {floatType_, 3});
        half_ = module->declare(spv::OpConstant, {floatType_, 0x3F000000});  // 0.5
        zero_ = module->declare(spv::OpConstant, {floatType_, 0});
        int_ = module->declare(spv::OpTypeInt, {32, 1});
        ivec2_ = module->declare(spv::OpTypeVector, {int_, 2});
        intZero_ = module->declare(spv::OpConstant, {int_, 0});
    }

    // The instructions that put (u, 0.5) (or, projective, (u, 0.5 q, q))
    // in place of the coordinate, and (d, 0) in place of each gradient and
    // offset of a one-dimensional read.
    std::vector<SpirvInstruction> widen(SpirvInstruction* read) {
        std::vector<SpirvInstruction> before;
        auto& o = read->operands;
        uint32_t coordinate = o[3];
        uint32_t widened = module_->newId();
        if (isProjective(read->opcode)) {
            uint32_t u = module_->newId(), q = module_->newId(), v = module_->newId();
            before.push_back({spv::OpCompositeExtract, {floatType_, u, coordinate, 0}});
            before.push_back({spv::OpCompositeExtract, {floatType_, q, coordinate, 1}});
            before.push_back({spv::OpFMul, {floatType_, v, q, half_}});
            before.push_back({spv::OpCompositeConstruct, {vec3_, widened, u, v, q}});
        } else {
            before.push_back({spv::OpCompositeConstruct, {vec2_, widened, coordinate, half_}});
        }
        o[3] = widened;
        if (o.size() <= 4) return before;
        uint32_t mask = o[4];
        size_t at = 5;
        auto widenOperand = [&](bool isInt) {
            uint32_t id = module_->newId();
            before.push_back(
                {spv::OpCompositeConstruct, {isInt ? ivec2_ : vec2_, id, o[at], isInt ? intZero_ : zero_}});
            o[at++] = id;
        };
        if (mask & spv::ImageOperandsBiasMask) ++at;
        if (mask & spv::ImageOperandsLodMask) ++at;
        if (mask & spv::ImageOperandsGradMask) {
            widenOperand(false);
            widenOperand(false);
        }
        if (mask & spv::ImageOperandsOffsetMask) widenOperand(true);
        return before;
    }

private:
    SpirvModule* module_;
    uint32_t floatType_, vec2_, vec3_, half_, zero_, int_, ivec2_, intZero_;
};

}  // namespace

void readOneDimensionalSamplersAsRows(SpirvModule* module) {
    std::set<uint32_t> images, sampledImages, samplers;
    for (SpirvInstruction& instruction : module->instructions()) {
        if (instruction.opcode == spv::OpTypeImage && instruction.operands[2] == spv::Dim1D &&
            instruction.operands[4] == 0) {
            instruction.operands[2] = spv::Dim2D;
            images.insert(instruction.operands[0]);
        }
    }
    if (images.empty()) return;
    for (const SpirvInstruction& instruction : module->instructions())
        if (instruction.opcode == spv::OpTypeSampledImage && images.count(instruction.operands[1]))
            sampledImages.insert(instruction.operands[0]);
    Widening widening(module);
    auto& instructions = module->instructions();
    for (size_t i = 0; i < instructions.size(); ++i) {
        if (!isSampling(instructions[i].opcode)) continue;
        const SpirvInstruction* sampled = module->definition(instructions[i].operands[2]);
        if (!sampled || !sampledImages.count(SpirvModule::resultType(*sampled))) continue;
        SpirvInstruction read = instructions[i];
        std::vector<SpirvInstruction> before = widening.widen(&read);
        instructions[i] = read;
        instructions.insert(instructions.begin() + std::ptrdiff_t(i), before.begin(), before.end());
        i += before.size();
    }
}
