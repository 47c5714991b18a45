#include "RenderFixture.h"

#include <cmath>

// Guards against pitch errors at every oversampling factor: a sine at note
// 69 measures 440 Hz within 1 cent at 44.1, 48, 96 and 192 kHz.
TEST(RenderPitch, A440AtEveryRate)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        RenderFixture fx(rate);
        fx.usePlainTone(4.0f); // "SIN"
        const auto out = fx.playNote(69, 1.0);
        const double hz = measureFrequency(out.left, rate, 0.3);
        EXPECT_NEAR(1200.0 * std::log2(hz / 440.0), 0.0, 1.0) << rate << " Hz gave " << hz;
    }
}

// Guards against the reference-pitch setting: 445 Hz moves every note by
// 12 log2(445/440) semitones; 500 is held to 445.
TEST(RenderPitch, TuningMovesThePitch)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    RenderFixture fx(48000.0);
    fx.core().setTuning(500.0);
    EXPECT_NEAR(fx.core().tuningOffset.load(), 12.0 * std::log2(445.0 / 440.0), 1e-6); // 0.1956
    fx.usePlainTone(4.0f);
    const auto out = fx.playNote(69, 1.0);
    const double hz = measureFrequency(out.left, 48000.0, 0.3);
    EXPECT_NEAR(1200.0 * std::log2(hz / 445.0), 0.0, 1.0) << hz;
    fx.core().setTuning(400.0);
    EXPECT_NEAR(fx.core().tuningOffset.load(), 12.0 * std::log2(435.0 / 440.0), 1e-6); // -0.1979
    fx.core().setTuning(std::nan(""));
    EXPECT_EQ(fx.core().referencePitch.load(), 435.0);
}

// Guards against the phase wrap at increments of one or more (high pitches
// at rates without oversampling): the output stays finite and in range.
TEST(RenderPitch, HighPitchWithoutOversamplingStaysBounded)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    RenderFixture fx(100000.0);
    EXPECT_EQ(fx.core().oversampling, 1);
    fx.usePlainTone(4.0f);
    fx.core().setParameter(1, 36.0f);   // semitones up
    fx.core().setParameter(116, 24.0f); // transpose
    const auto out = fx.playNote(127, 0.2);
    for (float v : out.left)
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 4.0f) << v;
    for (int o = 0; o < 4; ++o)
    {
        EXPECT_GE(fx.state().oscPhase[o], 0.0f);
        EXPECT_LT(fx.state().oscPhase[o], 1.0f);
    }
}

// Guards against hard sync: with Osc1Sync on, oscillator 1 (an octave up)
// restarts at every wrap of the note clock, at the clock's sub-step
// position, so its waveform repeats at the played note's period.
TEST(RenderPitch, HardSyncRestartsWithTheNoteClock)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    RenderFixture fx(192000.0); // one step per sample: the state shows every step
    fx.usePlainTone(3.0f);
    ZalCore& core = fx.core();
    core.setParameter(0, 1.0f);  // Osc1Sync
    core.setParameter(1, 12.0f); // an octave up
    fx.playNote(57, 0.1);
    DspState& s = fx.state();
    float l = 0.0f, r = 0.0f;
    float* outputs[2] = { &l, &r };
    int clockWraps = 0, oscWraps = 0;
    for (int n = 0; n < 20000; ++n)
    {
        core.render(nullptr, outputs, 1);
        oscWraps += s.oscWrapped[0] != 0 ? 1 : 0;
        if (s.noteClockWrapped != 0)
        {
            ++clockWraps;
            ASSERT_EQ(s.oscWrapped[0], -1);
            ASSERT_NEAR(s.oscPhase[0], s.noteClockWrapTime * s.oscIncrement[0], 1e-6f);
        }
    }
    EXPECT_GT(clockWraps, 20);
    EXPECT_NEAR(oscWraps, 2 * clockWraps, 2);
}
