#include "EffectHarness.h"

#include <gtest/gtest.h>

namespace
{
    const char* const kinds[] = { "phaser", "chorus", "delay", "reverb" };

    // Sample index from which the output stays within tolerance of the input, -1 if never.
    int settledFrom (const Stereo& out, const Stereo& in, float tolerance)
    {
        int from = -1;
        for (int i = 0; i < in.size(); ++i)
        {
            const bool close = std::abs (out.left[(size_t) i] - in.left[(size_t) i]) <= tolerance
                            && std::abs (out.right[(size_t) i] - in.right[(size_t) i]) <= tolerance;
            if (! close)
                from = -1;
            else if (from < 0)
                from = i;
        }
        return from;
    }
}

// Guards the bypass crossfade of every effect: the output glides to the
// input in about 10 ms at every rate, neither at once (a click) nor never.
TEST (EffectBypass, OutputGlidesToTheInputWithinTenMilliseconds)
{
    for (const char* kind : kinds)
        for (const double rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << kind << " " << rate);
            auto effect = makePrepared (kind, rate);
            run (*effect, Stereo::noise (samplesFor (0.1, rate), 2, 0.5f));

            effect->setParameter (0, 1.0f);
            const auto input = Stereo::noise (samplesFor (0.03, rate), 3, 0.5f);
            const auto out = run (*effect, input);

            const int from = settledFrom (out, input, 1e-5f);
            EXPECT_GT (from, samplesFor (0.004, rate));
            EXPECT_LE (from, samplesFor (0.0101, rate));
        }
}

// Guards the dry start: with Bypass on, an effect passes its input from the
// first sample after reset (the phaser fades in from silence instead).
TEST (EffectBypass, BypassedEffectPassesTheInputRightAfterReset)
{
    for (const char* kind : { "chorus", "delay", "reverb" })
    {
        SCOPED_TRACE (kind);
        auto effect = makeEffect (kind);
        effect->setParameter (0, 1.0f);
        effect->prepare (48000.0);
        effect->reset();

        const auto input = Stereo::noise (2048, 6, 0.5f);
        const auto out = run (*effect, input);
        EXPECT_EQ (settledFrom (out, input, 1e-6f), 0);
    }
}

// Guards the processor's per-block bypass flag: it crossfades like Bypass,
// leaves the stored Bypass (and so saved programs) alone, and goes its own
// way past the stored values, so that changes waiting in the rows neither
// hold it back nor are taken for it.
TEST (EffectBypass, ForcedBypassHasItsOwnPath)
{
    for (const char* kind : kinds)
    {
        SCOPED_TRACE (kind);
        auto effect = makePrepared (kind, 44100.0);
        run (*effect, Stereo::noise (4410, 2, 0.5f));

        for (int i = 0; i < 1023; ++i) // changes waiting; the flag must not go through them
            effect->setParameter (1, effect->getParameter (1));

        effect->setBypassForced (true);
        const auto input = Stereo::noise (1323, 3, 0.5f);
        auto out = run (*effect, input);
        const int from = settledFrom (out, input, 1e-5f);
        EXPECT_GT (from, 100);
        EXPECT_LE (from, 446);
        EXPECT_EQ (effect->getParameter (0), 0.0f);
        EXPECT_EQ (effect->getParameterText (0), "Off");

        effect->setBypassForced (false);
        out = run (*effect, input);
        EXPECT_EQ (settledFrom (out, input, 1e-5f), -1);
    }
}
