// Float results as shader models 2 and 3 give them where GLSL gives others:
// - a division of zero is zero (tests on Windows show 0 / 0 comparing as 0,
//   not as NaN, in shader models 2 and 3);
// - asin, acos and atan are the era compiler's polynomials, whose values
//   tests on Windows record (acos(0) = 1.57072878, atan(1) = 0.785409629,
//   asin(0.5) * 20000 = 10473): those of Abramowitz and Stegun 4.4.45 and
//   4.4.47, where GLSL's are closer to the true values;
// - in ps_2_0, a == b is whether (a - b) * (a - b) is zero (tests on
//   Windows show 1e-37 == 0 and 1e-37 == -1e-37 true there, false in
//   ps_3_0).
// The pass runs over glslang's SPIR-V before its optimizer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

bool applyFloatRules(std::vector<uint32_t>* spirv, bool shaderModelTwo, std::string* why);
