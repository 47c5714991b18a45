#include "EffectHarness.h"

#include <gtest/gtest.h>

namespace
{
    // A sine of rate/50 Hz repeats every 50 samples, which divides every LFO
    // period tested, so the phaser's output repeats exactly when its sweep does.
    Stereo sine (int n, double rate)
    {
        const double hz = rate / 50.0;
        return Stereo::generate (n, [=] (int i) { return 0.5f * (float) std::sin (2.0 * M_PI * hz * i / rate); });
    }

    ZalPhaser& configure (ZalPhaser& phaser, double rate, float speed, float stereo, float wetDry, float feedback = 0.0f)
    {
        phaser.prepare (rate);
        phaser.setParameter (1, stereo);
        phaser.setParameter (2, speed);
        phaser.setParameter (3, feedback);
        phaser.setParameter (5, wetDry);
        phaser.reset();
        return phaser;
    }

    double maxDifference (const std::vector<float>& a, int fromA, const std::vector<float>& b, int fromB, int n)
    {
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            worst = std::max (worst, (double) std::abs (a[(size_t) (fromA + i)] - b[(size_t) (fromB + i)]));
        return worst;
    }
}

// Guards the LFO rate: the sweep must repeat once per 1/Speed seconds,
// not twice (the parabola is symmetric) and not at a rate-dependent speed.
TEST (Phaser, SweepRepeatsOncePerLfoPeriod)
{
    struct Case { double rate; float speed; int period; };
    for (const Case c : { Case { 44100.0, 1.0f, 44100 }, Case { 44100.0, 2.0f, 22050 }, Case { 48000.0, 4.0f, 12000 } })
    {
        SCOPED_TRACE (c.period);
        ZalPhaser phaser;
        configure (phaser, c.rate, c.speed, 0.0f, 10.0f);
        const int start = samplesFor (0.05, c.rate);
        const auto out = run (phaser, sine (start + 2 * c.period + 2000, c.rate));

        EXPECT_LT (maxDifference (out.left, start, out.left, start + c.period, 2000), 2e-3);
        EXPECT_GT (maxDifference (out.left, start, out.left, start + c.period / 2, 2000), 0.05);
    }
}

// Guards the Stereo law: 10 puts the right sweep half a cycle ahead of the
// left, 0 leaves the channels identical.
TEST (Phaser, StereoTenIsAntiPhaseAndZeroIsMono)
{
    const double rate = 44100.0;
    const int half = 22050;
    const int start = 4410;

    ZalPhaser wide;
    configure (wide, rate, 1.0f, 10.0f, 10.0f);
    const auto out = run (wide, sine (start + half + 4000, rate));
    EXPECT_LT (maxDifference (out.right, start, out.left, start + half, 4000), 2e-3);
    EXPECT_GT (maxDifference (out.right, start, out.left, start, 4000), 0.05);

    ZalPhaser mono;
    configure (mono, rate, 1.0f, 0.0f, 10.0f);
    const auto same = run (mono, sine (8000, rate));
    EXPECT_EQ (same.left, same.right);
}

// Guards the signed balance: 0 is dry alone, -10 the phased signal inverted
// with no dry part, 5 three quarters of each; Bypass is the input clamped.
TEST (Phaser, WetDryLawAndBypass)
{
    const double rate = 44100.0;
    const int settled = 2048;
    const auto input = Stereo::noise (settled + 2048, 3, 0.4f);

    auto render = [&] (float wetDry, float bypass) {
        ZalPhaser phaser;
        configure (phaser, rate, 1.0f, 2.5f, wetDry, 5.0f);
        phaser.setParameter (0, bypass);
        return run (phaser, input);
    };

    const auto dry = render (0.0f, 0.0f);
    const auto wet = render (10.0f, 0.0f);
    const auto inverted = render (-10.0f, 0.0f);
    const auto half = render (5.0f, 0.0f);

    for (int i = settled; i < input.size(); ++i)
    {
        const auto k = (size_t) i;
        ASSERT_NEAR (dry.left[k], input.left[k], 1e-6f) << i;
        ASSERT_NEAR (inverted.left[k], -wet.left[k], 1e-6f) << i;
        ASSERT_NEAR (half.left[k], 0.75f * input.left[k] + 0.75f * wet.left[k], 1e-5f) << i;
    }
    EXPECT_GT (rms (wet.left, settled, input.size()), 0.05);

    ZalPhaser bypassed;
    configure (bypassed, rate, 1.0f, 2.5f, 5.0f, 5.0f);
    bypassed.setParameter (0, 1.0f);
    const auto loud = run (bypassed, Stereo::generate (4096, [] (int i) { return i % 2 ? 1.5f : -0.5f; }));
    EXPECT_NEAR (loud.left[4000], -0.5f, 1e-6f);
    EXPECT_EQ (loud.left[4001], 1.0f);
}

// Guards the 10 ms one-pole smoothing of the balance at every host rate:
// after reset the output fades in from silence, not with a click.
TEST (Phaser, BalanceSettlesInTenMilliseconds)
{
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        ZalPhaser phaser;
        configure (phaser, rate, 1.0f, 0.0f, 0.0f);
        const auto out = run (phaser, Stereo::generate (samplesFor (0.02, rate), [] (int) { return 0.5f; }));

        EXPECT_LT (out.left[0], 0.05f);
        EXPECT_LT (out.left[(size_t) samplesFor (0.002, rate)], 0.49f);
        EXPECT_NEAR (out.left[(size_t) samplesFor (0.0101, rate)], 0.5f, 1e-5f);
    }
}

// Guards against the feedback loop latching at full Feedback: with unity loop
// gain the all-pass chain would hold a DC offset (or a Nyquist tone) at the
// output for good once the input stops. Deep feedback still rings for a
// second or two, as a resonant phaser should.
TEST (Phaser, FullFeedbackDiesAwayAfterTheInputStops)
{
    for (const float feedback : { 10.0f, -10.0f })
    {
        SCOPED_TRACE (feedback);
        ZalPhaser phaser;
        configure (phaser, 44100.0, 0.02f, 2.5f, 10.0f, feedback);
        phaser.setParameter (4, 0.0f);

        run (phaser, Stereo::noise (44100 * 2, 5, 0.5f));
        run (phaser, Stereo::generate (44100, [] (int) { return 0.3f; }));
        const auto tail = silence (phaser, 44100 * 5);
        EXPECT_LT (rms (tail.left, 44100 * 4, 44100 * 5), 1e-3);
        EXPECT_LT (rms (tail.right, 44100 * 4, 44100 * 5), 1e-3);
    }
}
