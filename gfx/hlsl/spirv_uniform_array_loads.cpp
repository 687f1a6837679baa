// The float constant registers reach the GLSL as one array of vec4, which
// the translation (SPIRV-Cross) makes of the constant block; it can read
// any element or member through that array, but not an array whole ("Access
// chains that result in an array can not be flattened"). HLSL reads arrays
// of constants whole where one is passed to a function or copied (`uniform
// float w[4]` as a parameter of the entry, an array of structs copied into
// a local), so each such load becomes the loads of its parts, which that
// array can give, put together again.
#include "gfx/hlsl/spirv_uniform_array_loads.h"

#include <algorithm>
#include <map>
#include <set>

#include "gfx/shader_code/spirv_module.h"

namespace {

class Splitter {
public:
    explicit Splitter(SpirvModule* module) : module_(module) {}

    // The instructions that compute what `load` loaded from its parts; none
    // when it loads no array of constants.
    std::vector<SpirvInstruction> split(const SpirvInstruction& load) {
        std::vector<SpirvInstruction> out;
        uint32_t type = load.operands[0];
        if (!isUniformPointer(load.operands[2]) || !holdsArray(type)) return out;
        build(type, load.operands[2], load.operands[1], &out);
        return out;
    }

private:
    bool isUniformPointer(uint32_t pointer) const {
        const SpirvInstruction* definition = module_->definition(pointer);
        if (!definition) return false;
        const SpirvInstruction* type = module_->definition(SpirvModule::resultType(*definition));
        return type && type->opcode == spv::OpTypePointer && type->operands[1] == spv::StorageClassUniform;
    }

    // Its parts' types, in order: an array's elements, a struct's members;
    // none for anything else.
    std::vector<uint32_t> parts(uint32_t type) const {
        const SpirvInstruction* definition = module_->definition(type);
        if (!definition) return {};
        uint32_t length = 0;
        if (definition->opcode == spv::OpTypeArray && module_->constantValue(definition->operands[2], &length))
            return std::vector<uint32_t>(length, definition->operands[1]);
        if (definition->opcode == spv::OpTypeStruct)
            return std::vector<uint32_t>(definition->operands.begin() + 1, definition->operands.end());
        return {};
    }

    bool holdsArray(uint32_t type) {
        auto known = holdsArray_.find(type);
        if (known != holdsArray_.end()) return known->second;
        const SpirvInstruction* definition = module_->definition(type);
        bool holds = definition && definition->opcode == spv::OpTypeArray;
        if (definition && definition->opcode == spv::OpTypeStruct)
            for (uint32_t member : parts(type)) holds = holds || holdsArray(member);
        return holdsArray_[type] = holds;
    }

    // `result` of `type` read from `pointer`: loaded where it holds no
    // array, else constructed of its parts.
    void build(uint32_t type, uint32_t pointer, uint32_t result, std::vector<SpirvInstruction>* out) {
        if (!holdsArray(type)) {
            out->push_back({spv::OpLoad, {type, result, pointer}});
            return;
        }
        std::vector<uint32_t> composite = {type, result};
        std::vector<uint32_t> types = parts(type);
        // NOTE: each part's chain starts at the block itself: an access
        // chain that ends at an array is what the translation cannot take,
        // even as the base of another.
        std::vector<uint32_t> chain = chainOf(pointer);
        for (uint32_t index = 0; index < types.size(); ++index) {
            uint32_t partPointer = module_->newId(), part = module_->newId();
            uint32_t pointerType = module_->declare(spv::OpTypePointer, {spv::StorageClassUniform, types[index]});
            std::vector<uint32_t> access = {pointerType, partPointer};
            access.insert(access.end(), chain.begin(), chain.end());
            access.push_back(indexConstant(index));
            out->push_back({spv::OpAccessChain, access});
            pointers_[partPointer] = access;
            build(types[index], partPointer, part, out);
            composite.push_back(part);
        }
        out->push_back({spv::OpCompositeConstruct, composite});
    }

    // The base and the indexes that reach `pointer`: the block variable and
    // every index of the access chains on the way.
    std::vector<uint32_t> chainOf(uint32_t pointer) const {
        auto made = pointers_.find(pointer);
        const SpirvInstruction* definition = module_->definition(pointer);
        const std::vector<uint32_t>* access = made != pointers_.end() ? &made->second : nullptr;
        if (!access && definition && definition->opcode == spv::OpAccessChain) access = &definition->operands;
        if (!access) return {pointer};
        std::vector<uint32_t> chain = chainOf((*access)[2]);
        chain.insert(chain.end(), access->begin() + 3, access->end());
        return chain;
    }

    uint32_t indexConstant(uint32_t index) {
        uint32_t integer = module_->declare(spv::OpTypeInt, {32, 1});
        return module_->declare(spv::OpConstant, {integer, index});
    }

    SpirvModule* module_;
    std::map<uint32_t, bool> holdsArray_;
    // The access chains made so far, which the module does not index yet.
    std::map<uint32_t, std::vector<uint32_t>> pointers_;
};

// The access chains that the loads split above were the only users of: the
// translation would still refuse one that ends at an array. Chains are used
// in functions only; an operand there that happens to equal an id counts as
// a use, which only keeps a chain. (The words of the strings of decorations
// and names, before the functions, do equal ids: the "R" of "COLOR" is 82.)
void removeUnusedAccessChains(SpirvModule* module) {
    std::set<uint32_t> used;
    bool inFunctions = false;
    for (const SpirvInstruction& instruction : module->instructions()) {
        inFunctions = inFunctions || instruction.opcode == spv::OpFunction;
        if (!inFunctions) continue;
        uint32_t result = SpirvModule::resultId(instruction);
        for (uint32_t operand : instruction.operands)
            if (operand != result) used.insert(operand);
    }
    auto& instructions = module->instructions();
    instructions.erase(std::remove_if(instructions.begin(), instructions.end(),
                                      [&used](const SpirvInstruction& instruction) {
                                          return instruction.opcode == spv::OpAccessChain &&
                                                 !used.count(SpirvModule::resultId(instruction));
                                      }),
                       instructions.end());
}

}  // namespace

bool loadUniformArraysByElement(std::vector<uint32_t>* spirv, std::string* why) {
    SpirvModule module;
    if (!module.read(spirv->data(), spirv->size())) {
        *why = "the SPIR-V could not be read";
        return false;
    }
    Splitter splitter(&module);
    bool changed = false;
    auto& instructions = module.instructions();
    for (size_t i = 0; i < instructions.size(); ++i) {
        if (instructions[i].opcode != spv::OpLoad) continue;
        std::vector<SpirvInstruction> parts = splitter.split(instructions[i]);
        if (parts.empty()) continue;
        // NOTE: declaring a type above may have moved the instructions.
        size_t at = i;
        while (at < instructions.size() &&
               !(instructions[at].opcode == spv::OpLoad &&
                 SpirvModule::resultId(instructions[at]) == SpirvModule::resultId(parts.back())))
            ++at;
        if (at >= instructions.size()) continue;
        instructions.erase(instructions.begin() + std::ptrdiff_t(at));
        instructions.insert(instructions.begin() + std::ptrdiff_t(at), parts.begin(), parts.end());
        i = at + parts.size() - 1;
        changed = true;
    }
    if (changed) removeUnusedAccessChains(&module);
    if (changed) *spirv = module.words();
    return true;
}
