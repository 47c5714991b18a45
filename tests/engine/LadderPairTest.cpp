#include "engine/LadderPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace
{
bool sameLadderBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The saturation as written plainly: clamp, then w - w^3 / 4.
float plainSaturate(float v)
{
    const float w = v > -1.0f ? (v < 1.0f ? v : 1.0f) : -1.0f;
    return w - w * w * w * 0.25f;
}

float laneSaturate(float v)
{
    alignas(16) float out[4];
    _mm_store_ps(out, ladder_pair_detail::saturate(_mm_set1_ps(v)));
    return out[0];
}

std::unique_ptr<DspState> zeroState()
{
    auto s = std::make_unique<DspState>();
    std::memset(s.get(), 0, sizeof(DspState));
    return s;
}
}

// Guards the lane saturation: built from maxps/minps, whose answer for
// not-a-number depends on the operands' order, it must give the plain
// formula's bits everywhere, including the range ends, just outside them,
// tiny values, zeros of both signs, infinities and not-a-number.
TEST(LadderPair, SaturationMatchesThePlainFormulaBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : { 0.0f, -0.0f, 1.0f, -1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(-1.0f, -2.0f),
                     std::nextafter(1.0f, 0.0f), 0.5f, -0.75f, 1.0e-30f, -1.0e-20f, 3.0f, -1.0e30f, inf, -inf,
                     std::numeric_limits<float>::quiet_NaN() })
        EXPECT_TRUE(sameLadderBits(laneSaturate(v), plainSaturate(v))) << v;

    std::mt19937 random(5);
    std::uniform_real_distribution<float> wide(-1.5f, 1.5f);
    int differences = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const float v = wide(random);
        differences += !sameLadderBits(laneSaturate(v), plainSaturate(v));
    }
    EXPECT_EQ(differences, 0);
}

// Guards the state kept in registers during a sample: filtering in samples
// of four steps (state stored and loaded between them) must give exactly
// what one long run gives, and each filter lane must only hear its own
// input (filter 2 fed silence stays silent while filter 1 resonates).
TEST(LadderPair, StateCarriesAcrossSamplesAndLanesStayApart)
{
    const float g[2] = { 0.35f, 0.2f }, a[2] = { 1.1f, 0.9f }, q[2] = { 5.5f, 3.0f }, inputGain[2] = { 1.8f, 1.0f };
    LadderPair ladders;
    ladders.setUp(g, a, q, inputGain);

    auto inOneRun = zeroState(), inSamples = zeroState();
    LadderPair::State whole = ladders.load(*inOneRun);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    int differences = 0;
    float secondLane = 0.0f;
    for (int sample = 0; sample < 2000; ++sample)
    {
        LadderPair::State part = ladders.load(*inSamples);
        for (int step = 0; step < 4; ++step)
        {
            const float x = sample < 200 ? noise(random) : 0.0f;
            ladders.step(whole, *inOneRun, x, 0.0f);
            ladders.step(part, *inSamples, x, 0.0f);
            for (const auto field : { &DspState::filterLp24Out, &DspState::filterLp12Out, &DspState::filterHp12Out,
                                      &DspState::filterBp12Out })
                differences += !sameLadderBits(((*inOneRun).*field)[0], ((*inSamples).*field)[0]);
            secondLane = std::max(secondLane, std::fabs(inSamples->filterLp24Out[1]));
        }
        ladders.store(part, *inSamples);
    }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(secondLane, 0.0f);
    // The first filter rings on after its input stops (resonance near self-oscillation)
    // and stays bounded by the saturation.
    EXPECT_GT(std::fabs(inSamples->filterY[3][0]) + std::fabs(inSamples->filterY[2][0]), 1.0e-3f);
    EXPECT_LT(std::fabs(inSamples->filterY[3][0]), 4.0f);
}

// Guards the regrouped step: each stage worked out from its clamped input
// and the feedback from two products must still be the ladder's equations
// (u = x in - q/2 a (y4 + y4 one step before), y_k += g (sat(y_k-1) -
// sat(y_k)) with sat(u) feeding the first stage). Worked out here in double,
// both filters must agree to within float rounding over a resonant run, and
// the high-pass and band-pass taps must follow from the same values.
TEST(LadderPair, StepsFollowTheLadderEquations)
{
    const float g[2] = { 0.3f, 0.15f }, a[2] = { 1.05f, 0.95f }, q[2] = { 3.5f, 1.5f }, inputGain[2] = { 1.4f, 1.0f };
    LadderPair ladders;
    ladders.setUp(g, a, q, inputGain);
    auto s = zeroState();
    LadderPair::State t = ladders.load(*s);

    const auto sat = [](double v) {
        const double w = v > -1.0 ? (v < 1.0 ? v : 1.0) : -1.0;
        return w - w * w * w * 0.25;
    };
    double y[2][4] = {}, previousY4[2] = {};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
    double worst = 0.0;
    for (int n = 0; n < 4000; ++n)
    {
        const float x[2] = { noise(random), n % 7 == 0 ? 0.9f : -0.2f };
        ladders.step(t, *s, x[0], x[1]);
        for (int f = 0; f < 2; ++f)
        {
            const double u = x[f] * inputGain[f] - 0.5 * q[f] * a[f] * (y[f][3] + previousY4[f]);
            previousY4[f] = y[f][3];
            const double old[4] = { sat(y[f][0]), sat(y[f][1]), sat(y[f][2]), sat(y[f][3]) };
            y[f][0] += g[f] * (sat(u) - old[0]);
            y[f][1] += g[f] * (sat(y[f][0]) - old[1]);
            y[f][2] += g[f] * (sat(y[f][1]) - old[2]);
            y[f][3] += g[f] * (sat(y[f][2]) - old[3]);
            const double hp = sat(u) - 2.0 * sat(y[f][0]) + sat(y[f][1]);
            const double bp = 2.0 * sat(y[f][1]) - 4.0 * sat(y[f][2]) + 2.0 * sat(y[f][3]);
            worst = std::max({ worst, std::fabs(s->filterLp24Out[f] - y[f][3]), std::fabs(s->filterLp12Out[f] - y[f][1]),
                               std::fabs(s->filterHp12Out[f] - hp), std::fabs(s->filterBp12Out[f] - bp) });
        }
    }
    EXPECT_LT(worst, 1.0e-4);
    EXPECT_GT(std::fabs(y[0][3]) + std::fabs(y[1][3]), 1.0e-3); // the run was not silent
}
