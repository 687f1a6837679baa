// Which components of a value in a SPIR-V module the code goes on to read
// (spirv_component_reads.cpp): a matrix loaded whole and then cast down, swizzled
// or multiplied into a result of which only some components are used reads
// only some of its columns and rows. The register allocation counts a global
// matrix by the registers those components lie in.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gfx/shader_code/spirv_module.h"

// Component r of a vector is bit r; component r of column c of a matrix is
// bit 4c + r; a scalar is bit 0. Every bit set where a use is not followed.
constexpr uint32_t kEveryComponent = ~0u;

inline uint32_t matrixComponentBit(uint32_t column, uint32_t row) { return 1u << (4 * column + row); }

class ComponentReads {
public:
    explicit ComponentReads(const SpirvModule& module);

    // The components of the value that the instructions using it read, and
    // those that use their results in turn.
    uint32_t ofValue(uint32_t value);
    // The components of what the pointer points to that its loads read. An
    // access chain based on the pointer is its own access and adds nothing;
    // any other use of the pointer reads everything.
    uint32_t throughPointer(uint32_t pointer);

private:
    uint32_t ofValue(uint32_t value, int depth);
    uint32_t readByUse(const SpirvInstruction& use, uint32_t value, int depth);
    uint32_t readByProduct(const SpirvInstruction& use, uint32_t value, int depth);
    uint32_t readByConstruct(const SpirvInstruction& use, uint32_t value, int depth);
    uint32_t readByShuffle(const SpirvInstruction& use, uint32_t value, int depth);
    uint32_t readByExtract(const SpirvInstruction& use, uint32_t value, int depth);
    // Columns and the components of each of a matrix type (1 and the
    // vector's size for a vector, 1 and 1 for anything else).
    void shape(uint32_t type, uint32_t* columns, uint32_t* rows) const;
    uint32_t typeOf(uint32_t value) const;

    const SpirvModule& module_;
    std::unordered_map<uint32_t, std::vector<size_t>> uses_;  // instructions in functions that name the id
    std::unordered_map<uint32_t, uint32_t> read_;
};
