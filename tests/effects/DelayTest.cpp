#include "EffectHarness.h"

#include <gtest/gtest.h>

namespace
{
    void configure (ZalDelay& delay, double rate, float time, float depth, float wetDry = 10.0f)
    {
        delay.prepare (rate);
        delay.setParameter (1, time);
        delay.setParameter (2, depth);
        delay.setParameter (5, wetDry);
        delay.reset();
    }
}

// Guards against processing with no line, and against a line that cannot
// hold the longest time (2 s) at some host rate.
TEST (Delay, LineLengthFollowsTheRateAndUnpreparedIsSilent)
{
    ZalDelay unprepared;
    const auto out = run (unprepared, Stereo::noise (300));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (out.left[i] == 0.0f && out.right[i] == 0.0f);

    struct Case { double rate; int length; };
    for (const Case c : { Case { 22050.0, 65536 }, Case { 44100.0, 131072 }, Case { 48000.0, 131072 }, Case { 96000.0, 262144 }, Case { 192000.0, 524288 } })
    {
        ZalDelay delay;
        delay.prepare (c.rate);
        EXPECT_EQ (delay.getLineLength(), c.length) << c.rate;
    }
}

// Guards the echo position: Time in seconds times the rate, truncated.
TEST (Delay, EchoLandsAtTimeTimesRate)
{
    struct Case { double rate; float time; int echoAt; };
    for (const Case c : { Case { 44100.0, 0.25f, 11025 }, Case { 96000.0, 2.0f, 192000 }, Case { 22050.0, 0.001f, 22 } })
    {
        SCOPED_TRACE (c.echoAt);
        ZalDelay delay;
        configure (delay, c.rate, c.time, 0.0f);
        const auto out = run (delay, Stereo::impulse (c.echoAt + 64));

        // The time smoother may rest a float step short of a large target, so
        // a sliver of the echo can fall on the sample before.
        for (int i = 1; i < c.echoAt - 1; ++i)
            ASSERT_NEAR (out.left[(size_t) i], 0.0f, 1e-6f) << i;
        EXPECT_GT (out.left[(size_t) c.echoAt], 0.3f);
        EXPECT_GT (out.right[(size_t) c.echoAt], 0.3f);
    }
}

// Guards the feedback law: Depth 10 makes each repeat 0.99 of the filtered
// one before, Depth 0 gives one echo only.
TEST (Delay, RepeatsDecayByDepthTimesPointZeroNineNine)
{
    const double rate = 44100.0;
    const int spacing = 4410;
    const auto burst = Stereo::generate (spacing * 4, [] (int i) {
        return i < 882 ? 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * i / 44100.0) : 0.0f;
    });

    struct Case { float depth; double ratio; };
    for (const Case c : { Case { 10.0f, 0.99 }, Case { 5.0f, 0.495 }, Case { 0.0f, 0.0 } })
    {
        SCOPED_TRACE (c.depth);
        ZalDelay delay;
        configure (delay, rate, 0.1f, c.depth);
        const auto out = run (delay, burst);

        const double first = rms (out.left, spacing, spacing + 1500);
        const double second = rms (out.left, 2 * spacing, 2 * spacing + 1500);
        const double third = rms (out.left, 3 * spacing, 3 * spacing + 1500);
        EXPECT_GT (first, 0.2);
        EXPECT_NEAR (second / first, c.ratio, 0.005);
        EXPECT_NEAR (third, second * c.ratio, 0.005 * second + 1e-9);
    }
}

// Guards against the filters' corner reaching Nyquist (the default 20 kHz
// low-pass at rates below 40 kHz): the sections must stay stable and still
// pass low frequencies at unity.
TEST (Delay, CornersAtOrAboveNyquistStayStable)
{
    for (const double rate : { 22050.0, 32000.0, 39000.0 })
    {
        SCOPED_TRACE (rate);
        ZalDelay delay;
        configure (delay, rate, 0.01f, 10.0f);
        delay.setParameter (3, 20000.0f);
        delay.setParameter (4, 20000.0f); // high-pass corner above Nyquist too

        const auto noisy = run (delay, Stereo::noise (samplesFor (1.0, rate)));
        for (size_t i = 0; i < noisy.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (noisy.left[i]) && std::abs (noisy.left[i]) < 100.0f) << i;

        ZalDelay lowpassOnly;
        configure (lowpassOnly, rate, 0.01f, 0.0f);
        const int n = samplesFor (0.5, rate);
        const auto sine = Stereo::generate (n, [=] (int i) { return 0.5f * (float) std::sin (2.0 * M_PI * 200.0 * i / rate); });
        const auto out = run (lowpassOnly, sine);
        EXPECT_NEAR (rms (out.left, n / 2, n), rms (sine.left, n / 2, n), 0.01);
    }
}
