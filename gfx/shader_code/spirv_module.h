// A SPIR-V module as a list of instructions that a pass over glslang's
// output can read and change: find what defines an id, its name and
// decorations, rewrite decorations, add instructions, and write the words
// back. It knows the layout of instructions, nothing of their meaning.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <spirv_cross/spirv.hpp>

struct SpirvInstruction {
    spv::Op opcode;
    std::vector<uint32_t> operands;  // every word after the first
};

class SpirvModule {
public:
    // False when the words are not a SPIR-V module or an instruction runs
    // past the end.
    bool read(const uint32_t* words, size_t count);
    std::vector<uint32_t> words() const;

    std::vector<SpirvInstruction>& instructions() { return instructions_; }
    const std::vector<SpirvInstruction>& instructions() const { return instructions_; }

    // The id an instruction defines and the type it has, 0 for none.
    static uint32_t resultId(const SpirvInstruction& instruction);
    static uint32_t resultType(const SpirvInstruction& instruction);

    // The instruction that defines id, or null. Valid until instructions are
    // added or removed.
    const SpirvInstruction* definition(uint32_t id) const;
    uint32_t newId() { return bound_++; }

    std::string name(uint32_t id) const;
    std::string memberName(uint32_t type, uint32_t member) const;
    // The first literal of a decoration of id (or of a member of the struct
    // type id); false when id does not carry it.
    bool decoration(uint32_t id, spv::Decoration decoration, uint32_t* value = nullptr) const;
    bool memberDecoration(uint32_t type, uint32_t member, spv::Decoration decoration, uint32_t* value = nullptr) const;
    // Sets the single literal of a decoration, adding it where it is missing.
    void setDecoration(uint32_t id, spv::Decoration decoration, uint32_t value);
    void setMemberDecoration(uint32_t type, uint32_t member, spv::Decoration decoration, uint32_t value);
    void removeDecoration(uint32_t id, spv::Decoration decoration);

    // The value of an integer OpConstant, false for anything else.
    bool constantValue(uint32_t id, uint32_t* value) const;

    // The id of the type or constant with that opcode and operands (the
    // result id left out), declared at the end of the global declarations
    // where the module has none yet.
    uint32_t declare(spv::Op opcode, std::vector<uint32_t> operands);
    // A global instruction whose result id is already in its operands.
    void addGlobal(SpirvInstruction instruction);
    void addName(uint32_t id, const std::string& name);
    void addMemberName(uint32_t type, uint32_t member, const std::string& name);
    static std::vector<uint32_t> literalWords(const std::string& text);

    // Literal strings are packed four bytes to a word, NUL-terminated.
    static std::string literalString(const std::vector<uint32_t>& operands, size_t first);

private:
    void index() const;
    size_t decorationInsertPoint() const;
    size_t globalsEnd() const;
    size_t namesEnd() const;

    uint32_t header_[4] = {};  // magic, version, generator, schema; the bound is kept apart
    uint32_t bound_ = 0;
    std::vector<SpirvInstruction> instructions_;
    mutable std::unordered_map<uint32_t, size_t> definitions_;
    mutable size_t indexedCount_ = size_t(-1);
};
