// tovu's verdict on compiled byte code: whether the GL driver takes it. The
// byte code is translated for a context of the driver's own, without a
// window, and compiled and linked as CreatePixelShader (pixel shaders) or
// the volume fill (texture shaders) does, so that what tovu-compile accepts
// is what the program can draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DriverVerdict {
    accepted,
    refused,   // the driver refused the translated shader
    noDriver,  // no GL context could be had: nothing was judged
};

struct DriverJudgement {
    DriverVerdict verdict = DriverVerdict::noDriver;
    // Editor-form lines, each ended by '\n': the driver's reasons when
    // refused, a warning that nothing was judged when there is no driver,
    // "" when accepted.
    std::string messages;
    int glslVersion = 0;  // the version judged at; 0 with no driver
};

// fileName names the messages; container is the compiler's byte code.
DriverJudgement judgeOnGlDriver(const std::string& fileName, const std::vector<uint32_t>& container);
