// Arrays of constants read whole, element by element
// (spirv_uniform_array_loads.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every load of an array, or of a struct that holds one, from the constant
// block becomes a load of each of its elements and members and a composite
// of them. False, with why, when the words are not a module.
bool loadUniformArraysByElement(std::vector<uint32_t>* spirv, std::string* why);
