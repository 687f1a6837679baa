#include <gtest/gtest.h>

#include <climits>

#include "resources/noise_generator.h"

namespace {

class NoiseGeneratorTest : public testing::Test {
protected:
    void SetUp() override { seeds = noiseGenerator; }
    void TearDown() override { noiseGenerator = seeds; }
    NoiseGenerator seeds;
};

struct Draw {
    int acc;
    float value;
};

// The first twelve draws from the seeds: acc after the step and the value.
const Draw firstDraws[] = {
    {234568, 9.15530109e-05f},    {1359258, 6.10353425e-04f},   {3608639, 1.67847192e-03f},
    {8341969, 3.87574430e-03f},   {19167887, 8.91115982e-03f},  {44428362, 2.06604637e-02f},
    {103291281, 4.80958484e-02f}, {240185006, 0.111816749f},    {558400818, 0.260010570f},
    {1298123723, 0.604463518f},   {-1277212757, -0.594758868f}, {-1574517603, -0.733217537f},
};

TEST_F(NoiseGeneratorTest, StartsFromItsSeeds) {
    EXPECT_EQ(noiseGenerator.acc, 1);
    EXPECT_EQ(noiseGenerator.inc, 234567);
    EXPECT_EQ(noiseGenerator.drift, 890123);
}

TEST_F(NoiseGeneratorTest, FirstTexelsFromTheSeeds) {
    // Draw 11 is the first negative one: the arithmetic shift floors there,
    // where a division truncating towards zero would give -19488.
    for (int texel = 0; texel < 3; ++texel) {
        D3DXVECTOR4 out = {};
        fillNoiseTexel(&out, nullptr, nullptr, nullptr);
        const float got[4] = {out.x, out.y, out.z, out.w};
        for (int component = 0; component < 4; ++component) {
            const Draw& expected = firstDraws[texel * 4 + component];
            EXPECT_EQ(got[component], expected.value) << "draw " << texel * 4 + component + 1;
        }
        if (texel == 0) {
            EXPECT_EQ(noiseGenerator.acc, 8341969);
            EXPECT_EQ(noiseGenerator.inc, 10825918);
            EXPECT_EQ(noiseGenerator.drift, 14434557);
        } else if (texel == 1) {
            EXPECT_EQ(noiseGenerator.acc, 240185006);
            EXPECT_EQ(noiseGenerator.inc, 318215812);
            EXPECT_EQ(noiseGenerator.drift, 421507093);
        }
    }
    EXPECT_EQ(noiseGenerator.acc, -1574517603);
    EXPECT_EQ(noiseGenerator.inc, 703514031);
    EXPECT_EQ(noiseGenerator.drift, -573698726);
}

TEST_F(NoiseGeneratorTest, EveryDrawOfTheFirstTwelveMatchesAccAfterItsStep) {
    for (const Draw& expected : firstDraws) {
        float value = nextNoiseValue();
        EXPECT_EQ(noiseGenerator.acc, expected.acc);
        EXPECT_EQ(value, expected.value);
    }
}

TEST_F(NoiseGeneratorTest, OneBuildIs16384DrawsAndTheNextContinues) {
    for (int draw = 0; draw < 16384; ++draw) {
        float value = nextNoiseValue();
        ASSERT_GE(value, -1.0000031f);
        ASSERT_LE(value, 0.999972522f);
    }
    EXPECT_EQ(noiseGenerator.acc, -1614518279);
    EXPECT_EQ(noiseGenerator.inc, -86315722);
    EXPECT_EQ(noiseGenerator.drift, -1121283899);

    D3DXVECTOR4 secondBuild = {};
    fillNoiseTexel(&secondBuild, nullptr, nullptr, nullptr);
    EXPECT_EQ(secondBuild.x, -0.792025089f);
    EXPECT_EQ(secondBuild.y, 0.645631850f);
    EXPECT_EQ(secondBuild.z, 0.769167364f);
    EXPECT_EQ(secondBuild.w, 0.224182814f);
}

TEST_F(NoiseGeneratorTest, ValueIsTheSignedUpperHalfOverTheDivisor) {
    struct Case {
        int accAfterStep;
        float value;
    };
    const Case cases[] = {
        {-65536, -3.05176727e-05f}, {-1, -3.05176727e-05f},  {0, 0.0f}, {65535, 0.0f}, {65536, 3.05176727e-05f},
        {INT_MIN, -1.0000031f},     {INT_MAX, 0.999972522f},
    };
    for (const Case& c : cases) {
        // With inc and drift 0, the step leaves acc as it is.
        noiseGenerator = {c.accAfterStep, 0, 0};
        EXPECT_EQ(nextNoiseValue(), c.value) << "acc " << c.accAfterStep;
    }
}

TEST_F(NoiseGeneratorTest, WrapsInsteadOfOverflowing) {
    noiseGenerator = {INT_MAX, 1, INT_MAX};
    nextNoiseValue();
    EXPECT_EQ(noiseGenerator.acc, INT_MIN);
    EXPECT_EQ(noiseGenerator.inc, INT_MIN);
    EXPECT_EQ(noiseGenerator.drift, -1);
}

}  // namespace
