#define SPV_ENABLE_UTILITY_CODE
#include "gfx/shader_code/spirv_module.h"

#include <algorithm>

namespace {

constexpr size_t kHeaderWords = 5;

bool isDecoration(spv::Op opcode) {
    return opcode == spv::OpDecorate || opcode == spv::OpMemberDecorate || opcode == spv::OpDecorateString ||
           opcode == spv::OpMemberDecorateString || opcode == spv::OpDecorationGroup ||
           opcode == spv::OpGroupDecorate || opcode == spv::OpGroupMemberDecorate || opcode == spv::OpDecorateId;
}

}  // namespace

bool SpirvModule::read(const uint32_t* words, size_t count) {
    instructions_.clear();
    indexedCount_ = size_t(-1);
    if (!words || count < kHeaderWords || words[0] != spv::MagicNumber) return false;
    std::copy(words, words + 3, header_);
    bound_ = words[3];
    header_[3] = words[4];
    for (size_t at = kHeaderWords; at < count;) {
        uint32_t wordCount = words[at] >> 16;
        if (wordCount == 0 || wordCount > count - at) return false;
        SpirvInstruction instruction{spv::Op(words[at] & 0xFFFF), {}};
        instruction.operands.assign(words + at + 1, words + at + wordCount);
        instructions_.push_back(std::move(instruction));
        at += wordCount;
    }
    return true;
}

std::vector<uint32_t> SpirvModule::words() const {
    std::vector<uint32_t> out = {header_[0], header_[1], header_[2], bound_, header_[3]};
    for (const SpirvInstruction& instruction : instructions_) {
        out.push_back(uint32_t(instruction.operands.size() + 1) << 16 | uint32_t(instruction.opcode));
        out.insert(out.end(), instruction.operands.begin(), instruction.operands.end());
    }
    return out;
}

uint32_t SpirvModule::resultId(const SpirvInstruction& instruction) {
    bool hasResult = false, hasType = false;
    spv::HasResultAndType(instruction.opcode, &hasResult, &hasType);
    size_t at = hasType ? 1 : 0;
    return hasResult && instruction.operands.size() > at ? instruction.operands[at] : 0;
}

uint32_t SpirvModule::resultType(const SpirvInstruction& instruction) {
    bool hasResult = false, hasType = false;
    spv::HasResultAndType(instruction.opcode, &hasResult, &hasType);
    return hasType && !instruction.operands.empty() ? instruction.operands[0] : 0;
}

void SpirvModule::index() const {
    if (indexedCount_ == instructions_.size()) return;
    definitions_.clear();
    for (size_t i = 0; i < instructions_.size(); ++i) {
        uint32_t id = resultId(instructions_[i]);
        if (id) definitions_[id] = i;
    }
    indexedCount_ = instructions_.size();
}

const SpirvInstruction* SpirvModule::definition(uint32_t id) const {
    index();
    auto found = definitions_.find(id);
    return found == definitions_.end() ? nullptr : &instructions_[found->second];
}

std::string SpirvModule::literalString(const std::vector<uint32_t>& operands, size_t first) {
    std::string text;
    for (size_t i = first; i < operands.size(); ++i) {
        for (int byte = 0; byte < 4; ++byte) {
            char c = char((operands[i] >> (8 * byte)) & 0xFF);
            if (c == '\0') return text;
            text += c;
        }
    }
    return text;
}

std::string SpirvModule::name(uint32_t id) const {
    for (const SpirvInstruction& instruction : instructions_)
        if (instruction.opcode == spv::OpName && !instruction.operands.empty() && instruction.operands[0] == id)
            return literalString(instruction.operands, 1);
    return "";
}

std::string SpirvModule::memberName(uint32_t type, uint32_t member) const {
    for (const SpirvInstruction& instruction : instructions_)
        if (instruction.opcode == spv::OpMemberName && instruction.operands.size() > 2 &&
            instruction.operands[0] == type && instruction.operands[1] == member)
            return literalString(instruction.operands, 2);
    return "";
}

bool SpirvModule::decoration(uint32_t id, spv::Decoration decoration, uint32_t* value) const {
    for (const SpirvInstruction& instruction : instructions_) {
        const auto& o = instruction.operands;
        if (instruction.opcode == spv::OpDecorate && o.size() >= 2 && o[0] == id && o[1] == uint32_t(decoration)) {
            if (value) *value = o.size() > 2 ? o[2] : 0;
            return true;
        }
    }
    return false;
}

bool SpirvModule::memberDecoration(uint32_t type, uint32_t member, spv::Decoration decoration, uint32_t* value) const {
    for (const SpirvInstruction& instruction : instructions_) {
        const auto& o = instruction.operands;
        if (instruction.opcode == spv::OpMemberDecorate && o.size() >= 3 && o[0] == type && o[1] == member &&
            o[2] == uint32_t(decoration)) {
            if (value) *value = o.size() > 3 ? o[3] : 0;
            return true;
        }
    }
    return false;
}

// Decorations go together after the debug names; a new one joins them.
size_t SpirvModule::decorationInsertPoint() const {
    size_t last = 0;
    for (size_t i = 0; i < instructions_.size(); ++i) {
        spv::Op opcode = instructions_[i].opcode;
        if (isDecoration(opcode) || opcode == spv::OpName || opcode == spv::OpMemberName ||
            opcode == spv::OpEntryPoint || opcode == spv::OpExecutionMode || opcode == spv::OpString ||
            opcode == spv::OpSource || opcode == spv::OpSourceExtension || opcode == spv::OpModuleProcessed ||
            opcode == spv::OpCapability || opcode == spv::OpExtension || opcode == spv::OpExtInstImport ||
            opcode == spv::OpMemoryModel)
            last = i + 1;
        else if (resultId(instructions_[i])) break;
    }
    return last;
}

void SpirvModule::setDecoration(uint32_t id, spv::Decoration decoration, uint32_t value) {
    for (SpirvInstruction& instruction : instructions_) {
        auto& o = instruction.operands;
        if (instruction.opcode == spv::OpDecorate && o.size() >= 2 && o[0] == id && o[1] == uint32_t(decoration)) {
            o.resize(2);
            o.push_back(value);
            return;
        }
    }
    instructions_.insert(instructions_.begin() + std::ptrdiff_t(decorationInsertPoint()),
                         SpirvInstruction{spv::OpDecorate, {id, uint32_t(decoration), value}});
}

void SpirvModule::setMemberDecoration(uint32_t type, uint32_t member, spv::Decoration decoration, uint32_t value) {
    for (SpirvInstruction& instruction : instructions_) {
        auto& o = instruction.operands;
        if (instruction.opcode == spv::OpMemberDecorate && o.size() >= 3 && o[0] == type && o[1] == member &&
            o[2] == uint32_t(decoration)) {
            o.resize(3);
            o.push_back(value);
            return;
        }
    }
    instructions_.insert(instructions_.begin() + std::ptrdiff_t(decorationInsertPoint()),
                         SpirvInstruction{spv::OpMemberDecorate, {type, member, uint32_t(decoration), value}});
}

void SpirvModule::removeDecoration(uint32_t id, spv::Decoration decoration) {
    instructions_.erase(std::remove_if(instructions_.begin(), instructions_.end(),
                                       [&](const SpirvInstruction& instruction) {
                                           const auto& o = instruction.operands;
                                           return instruction.opcode == spv::OpDecorate && o.size() >= 2 &&
                                                  o[0] == id && o[1] == uint32_t(decoration);
                                       }),
                        instructions_.end());
}

bool SpirvModule::constantValue(uint32_t id, uint32_t* value) const {
    const SpirvInstruction* constant = definition(id);
    if (!constant || constant->opcode != spv::OpConstant || constant->operands.size() < 3) return false;
    const SpirvInstruction* type = definition(constant->operands[0]);
    if (!type || type->opcode != spv::OpTypeInt) return false;
    *value = constant->operands[2];
    return true;
}

// The global declarations end where the first function begins.
size_t SpirvModule::globalsEnd() const {
    for (size_t i = 0; i < instructions_.size(); ++i)
        if (instructions_[i].opcode == spv::OpFunction) return i;
    return instructions_.size();
}

uint32_t SpirvModule::declare(spv::Op opcode, std::vector<uint32_t> operands) {
    bool hasResult = false, hasType = false;
    spv::HasResultAndType(opcode, &hasResult, &hasType);
    size_t resultAt = hasType ? 1 : 0;
    for (const SpirvInstruction& instruction : instructions_) {
        if (instruction.opcode != opcode || instruction.operands.size() != operands.size() + 1) continue;
        bool same = true;
        for (size_t i = 0, j = 0; i < instruction.operands.size() && same; ++i) {
            if (i == resultAt) continue;
            same = instruction.operands[i] == operands[j++];
        }
        if (same) return instruction.operands[resultAt];
    }
    uint32_t id = newId();
    operands.insert(operands.begin() + std::ptrdiff_t(resultAt), id);
    addGlobal(SpirvInstruction{opcode, std::move(operands)});
    return id;
}

void SpirvModule::addGlobal(SpirvInstruction instruction) {
    instructions_.insert(instructions_.begin() + std::ptrdiff_t(globalsEnd()), std::move(instruction));
}

std::vector<uint32_t> SpirvModule::literalWords(const std::string& text) {
    std::vector<uint32_t> words((text.size() + 4) / 4, 0);
    for (size_t i = 0; i < text.size(); ++i) words[i / 4] |= uint32_t(uint8_t(text[i])) << (8 * (i % 4));
    return words;
}

// Names go with the other debug instructions, before the decorations.
size_t SpirvModule::namesEnd() const {
    size_t last = 0;
    for (size_t i = 0; i < instructions_.size(); ++i) {
        spv::Op opcode = instructions_[i].opcode;
        bool preamble = opcode == spv::OpExtInstImport || opcode == spv::OpString;
        if (isDecoration(opcode) || (resultId(instructions_[i]) && !preamble)) break;
        last = i + 1;
    }
    return last;
}

void SpirvModule::addName(uint32_t id, const std::string& name) {
    std::vector<uint32_t> operands = {id};
    for (uint32_t word : literalWords(name)) operands.push_back(word);
    instructions_.insert(instructions_.begin() + std::ptrdiff_t(namesEnd()), SpirvInstruction{spv::OpName, operands});
}

void SpirvModule::addMemberName(uint32_t type, uint32_t member, const std::string& name) {
    std::vector<uint32_t> operands = {type, member};
    for (uint32_t word : literalWords(name)) operands.push_back(word);
    instructions_.insert(instructions_.begin() + std::ptrdiff_t(namesEnd()),
                         SpirvInstruction{spv::OpMemberName, operands});
}
