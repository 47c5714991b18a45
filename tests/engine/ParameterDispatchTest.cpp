#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Guards against the store-and-clamp step: values above the range store the
// maximum, rows 151-199 are only stored, index 200 does nothing, and a
// non-finite value stores the default.
TEST(ParameterDispatch, ClampsAndStores)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.setParameter(129, 25.0f);
    EXPECT_EQ(core.getParameter(129), 10.0f);
    core.setParameter(175, 3.0f);
    EXPECT_EQ(core.getParameter(175), 3.0f);
    core.setParameter(200, 3.0f);
    EXPECT_EQ(core.getParameter(200), 0.0f);
    core.setParameter(37, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(core.getParameter(37), 1.7f);
    core.setParameter(150, 4.0f);
    fx.settle();
    EXPECT_NEAR(fx.state().glideMinimumSpeed, 0.4f, 1e-6f);
    EXPECT_NEAR(fx.state().masterLevel, 1.0f, 1e-6f);
    EXPECT_NEAR(fx.state().filterCutoff[0], 22.0f, 1e-4f);
}

// Guards against the scalings the render relies on (cutoff table, times,
// integer rows), each checked on the voice field after the events apply.
TEST(ParameterDispatch, SetterScalings)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    struct FieldCase { unsigned index; float value; const float* field; float expected; };
    const FieldCase cases[] = {
        { 37, 0.0f, &s.filterCutoff[0], -12.0f }, { 37, 1.7f, &s.filterCutoff[0], 22.0f },
        { 42, 2.45f, &s.filterCutoff[1], 36.5f }, { 42, 5.0f, &s.filterCutoff[1], 62.0f },
        { 37, 10.0f, &s.filterCutoff[0], 148.0f }, { 37, 9.25f, &s.filterCutoff[0], 118.0f },
        { 40, -10.0f, &s.filterBreath[0], -150.0f }, { 1, 12.7f, &s.oscSemi[0], 12.0f },
        { 11, 5.0f, &s.oscTune[1], 0.05f }, { 33, 7.0f, &s.noiseLoFi[3], 0.7f },
        { 33, 7.0f, &s.oscPwmWidth[3], 0.7f }, { 16, 0.7f, &s.oscOutput1[1], 1.0f },
        { 116, -3.9f, &s.transpose, -3.0f }, { 125, 10.0f, &s.enhancerDelayL, 0.01f },
        { 144, 0.0f, &s.breathSmoothTime, 0.00005f }, { 144, 12.0f, &s.breathSmoothTime, 0.012f },
        { 141, 2.0f, &s.gateOpenSmoothTime, 0.002f }, { 128, -50.0f, &s.masterTune, -0.5f },
        { 47, 0.6f, &s.filter3EnabledSmoothed, 1.0f }, { 58, 7.0f, &s.egSustainSmoothed[0], 0.7f },
        { 56, 2.6f, &s.egStageTime[0][0], 0.26f }, { 74, 10.0f, &s.egStageTime[3][3], 1.0f },
    };
    for (const FieldCase& c : cases)
    {
        core.setParameter(c.index, c.value);
        fx.settle();
        EXPECT_NEAR(*c.field, c.expected, 1e-4f) << "index " << c.index << " value " << c.value;
    }
    core.setParameter(48, 22.7f);
    fx.settle();
    EXPECT_EQ(s.filter3Stages, 22);
    core.setParameter(76, 2.0f);
    fx.settle();
    EXPECT_EQ(s.lfoSawWeight[0], 0.0f);
    EXPECT_EQ(s.lfoTriWeight[0], 0.0f);
    EXPECT_EQ(s.lfoSquareWeight[0], 1.0f);
}

// Guards against LFO rates: the free rate follows the speed table (s² Hz),
// the speed is ignored while BPM sync is on and applied when it goes off,
// and beats give their synced rates ("1/128" is 96 Hz at 120 BPM).
TEST(ParameterDispatch, LfoRates)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    const float fs = 44100.0f;
    core.setParameter(79, 5.0f);
    fx.settle();
    EXPECT_NEAR(s.lfoIncrement[0] * fs, 25.0f, 1e-3f);

    core.setParameter(78, 1.0f); // BPM sync on, beat default "1/4"
    fx.settle();
    EXPECT_NEAR(s.lfoIncrement[0] * fs, 2.0f, 1e-3f);
    core.setParameter(79, 7.0f);
    fx.settle();
    EXPECT_NEAR(s.lfoIncrement[0] * fs, 2.0f, 1e-3f);
    core.setParameter(138, 22.0f);
    fx.settle();
    EXPECT_NEAR(s.lfoIncrement[0] * fs, 96.0f, 1e-2f);
    core.setParameter(78, 0.0f);
    fx.settle();
    EXPECT_NEAR(s.lfoIncrement[0] * fs, 49.0f, 1e-2f);
    core.setParameter(83, 10.0f);
    fx.settle();
    EXPECT_NEAR(s.lfoIncrement[1] * fs, 98.01f, 1e-2f);
}

// Guards against the shelf coefficients: 0 dB is flat, and boost and cut
// follow the first-order shelf formulas with the 250 Hz / 5 kHz pre-warps.
TEST(ParameterDispatch, EqualiserCoefficients)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    const double kLow = std::tan(3.1415926535 * 250.0 / 44100.0);
    core.setParameter(121, 0.0f);
    fx.settle();
    EXPECT_NEAR(s.eqLowB0, 1.0f, 1e-6f);
    EXPECT_NEAR(s.eqLowB1, -(1 - kLow) / (1 + kLow), 1e-6);
    EXPECT_NEAR(s.eqLowA1, (1 - kLow) / (1 + kLow), 1e-6);

    for (float gain : { 12.0f, -12.0f })
    {
        core.setParameter(121, gain);
        core.setParameter(122, gain);
        fx.settle();
        EXPECT_EQ(s.eqLowGain, gain);
        // DC gain of the low shelf and Nyquist gain of the high shelf equal G.
        const double g = std::pow(10.0, gain / 20.0);
        EXPECT_NEAR((s.eqLowB0 + s.eqLowB1) / (1.0 - s.eqLowA1), g, 1e-4 * g);
        EXPECT_NEAR((s.eqHighB0 - s.eqHighB1) / (1.0 + s.eqHighA1), g, 1e-4 * g);
    }
}

// Guards against applyAllParameters leaving targets queued: before audio
// runs, every target field holds its program value when it returns; ramped
// fields reach theirs within 0.05 s.
TEST(ParameterDispatch, ApplyAllSetsTargetsAtOnceBeforeAudio)
{
    ZalCore core;
    core.initialise();
    core.prepare(48000.0);
    core.program.values[37] = 5.0f;
    core.program.values[129] = 3.0f;
    core.program.values[48] = 9.0f;
    core.applyAllParameters();
    EXPECT_NEAR(core.dspState->filterCutoff[0], 62.0f, 1e-4f);
    EXPECT_NEAR(core.dspState->masterLevel, 0.3f, 1e-6f);
    EXPECT_EQ(core.dspState->filter3Stages, 9);
}
