#include "EffectHarness.h"

#include <gtest/gtest.h>

namespace
{
    void configure (ZalChorus& chorus, double rate, float depth, float mix, float speed = 1.0f)
    {
        chorus.prepare (rate);
        chorus.setParameter (1, speed);
        chorus.setParameter (2, depth);
        chorus.setParameter (3, mix);
        chorus.reset();
    }

    int peakIndex (const std::vector<float>& x, int from, int to)
    {
        int best = from;
        for (int i = from; i < to; ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
                best = i;
        return best;
    }
}

// Guards against processing with no line (a host that skips prepare) and
// against a line too short for the deepest sweep at some rate.
TEST (Chorus, LineLengthFollowsTheRateAndUnpreparedIsSilent)
{
    ZalChorus unprepared;
    const auto out = run (unprepared, Stereo::noise (300));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (out.left[i] == 0.0f && out.right[i] == 0.0f);

    struct Case { double rate; int length; };
    for (const Case c : { Case { 22050.0, 256 }, Case { 24000.0, 256 }, Case { 32000.0, 65536 }, Case { 44100.0, 65536 }, Case { 192000.0, 65536 } })
    {
        ZalChorus chorus;
        chorus.prepare (c.rate);
        EXPECT_EQ (chorus.getLineLength(), c.length) << c.rate;
        EXPECT_GT (chorus.getLineLength(), 0.01 * c.rate + 2.0);
    }
}

// Guards the base delay (1.6 ms, read between two samples) and the Mix law
// (Mix 10 is an equal blend of dry and delayed).
TEST (Chorus, BaseDelayAndMixLaw)
{
    struct Case { double rate; float mix; };
    for (const Case c : { Case { 44100.0, 10.0f }, Case { 44100.0, 5.0f }, Case { 44100.0, 0.0f }, Case { 48000.0, 10.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, Mix " << c.mix);
        ZalChorus chorus;
        configure (chorus, c.rate, 0.0f, c.mix);
        silence (chorus, samplesFor (0.1, c.rate));

        const auto out = run (chorus, Stereo::impulse (512));
        const float m = c.mix * 0.05f;
        const double base = 0.0016 * c.rate;
        const int whole = (int) base;
        const float fraction = (float) (base - whole);

        for (const auto* channel : { &out.left, &out.right })
        {
            EXPECT_NEAR ((*channel)[0], 1.0f - m, 1e-5f);
            EXPECT_NEAR ((*channel)[(size_t) whole], m * (1.0f - fraction), 1e-4f);
            EXPECT_NEAR ((*channel)[(size_t) whole + 1], m * fraction, 1e-4f);
            for (int i = 1; i < 512; ++i)
            {
                if (i != whole && i != whole + 1)
                {
                    ASSERT_NEAR ((*channel)[(size_t) i], 0.0f, 1e-5f) << i;
                }
            }
        }
    }
}

// Guards the sweep direction: one LFO moves the two channels' delays in
// opposite directions (left short while right is long).
TEST (Chorus, ChannelsSweepInOppositeDirections)
{
    const double rate = 44100.0;
    ZalChorus chorus;
    configure (chorus, rate, 10.0f, 10.0f, 1.0f);

    // At 0.1 s the phase is 0.2: left delay 0.2 x 8.4 ms + 1.6 ms, right 0.8 x 8.4 ms + 1.6 ms.
    const int at = 4410;
    const auto out = run (chorus, Stereo::impulse (at + 1024, at));
    const double depth = 0.0084 * rate, base = 0.0016 * rate;

    // The delays keep moving while the echo comes out, a few samples either way.
    EXPECT_NEAR (peakIndex (out.left, at + 1, at + 1024) - at, 0.2 * depth + base, 8.0);
    EXPECT_NEAR (peakIndex (out.right, at + 1, at + 1024) - at, 0.8 * depth + base, 8.0);
}
