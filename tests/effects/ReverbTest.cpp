#include "EffectHarness.h"

#include <gtest/gtest.h>


// Guards the wet and dry levels of the WetDry law (juce::Reverb doubles its
// dry path): at 10 the output carries no dry signal, at 0 no reverb tail.
TEST (Reverb, WetDryLaw)
{
    struct Case { float wetDry; float firstSample; bool tail; };
    for (const Case c : { Case { 10.0f, 0.0f, true }, Case { 5.0f, 1.5f, true }, Case { 2.0f, 1.8f, true }, Case { 0.0f, 2.0f, false } })
    {
        SCOPED_TRACE (c.wetDry);
        ZalReverb reverb;
        reverb.setParameter (4, c.wetDry);
        reverb.prepare (44100.0);
        silence (reverb, 4410);

        const auto out = run (reverb, Stereo::impulse (44100, 0, 0.5f));
        EXPECT_NEAR (out.left[0], 0.5f * c.firstSample, 1e-5f);
        EXPECT_NEAR (out.right[0], 0.5f * c.firstSample, 1e-5f);
        const double tail = rms (out.left, 1, 44100);
        EXPECT_EQ (tail > 1e-4, c.tail) << tail;
        EXPECT_EQ (tail == 0.0, ! c.tail) << tail;
    }
}

// Guards against the reverb's settings being written from the setting thread:
// a setter only stores and marks them, and the audio thread hands them over
// before the next block plays.
TEST (Reverb, SettingsReachTheReverbOnlyThroughProcess)
{
    ZalReverb reverb;
    reverb.prepare (44100.0);
    EXPECT_FLOAT_EQ (reverb.getReverbSettings().roomSize, 0.3f);
    EXPECT_FLOAT_EQ (reverb.getReverbSettings().wetLevel, 1.0f);

    reverb.setParameter (1, 10.0f);
    reverb.setParameter (2, 2.0f);
    reverb.setParameter (3, 4.0f);
    reverb.setParameter (4, 0.0f);
    EXPECT_FLOAT_EQ (reverb.getReverbSettings().roomSize, 0.3f);
    EXPECT_FLOAT_EQ (reverb.getParameter (1), 10.0f);

    silence (reverb, 256);
    silence (reverb, 256);
    const auto& settings = reverb.getReverbSettings();
    EXPECT_FLOAT_EQ (settings.roomSize, 1.0f);
    EXPECT_FLOAT_EQ (settings.width, 0.2f);
    EXPECT_FLOAT_EQ (settings.damping, 0.4f);
    EXPECT_FLOAT_EQ (settings.wetLevel, 0.0f);
    EXPECT_FLOAT_EQ (settings.dryLevel, 1.0f);
    EXPECT_EQ (settings.freezeMode, 0.0f);
}

// Guards the reverb's hand-over: a setting changed between two blocks
// reaches the reverb's network from the next block's first sample, wherever
// that sample falls among the reverb's 256-sample chunks and whatever the
// block size, never a chunk later. A Bypass change shows from the second
// sample (the crossfade steps after each sample).
TEST (Reverb, ASettingPlaysFromTheNextBlocksFirstSample)
{
    const auto input = Stereo::noise (8192, 9, 0.5f);

    // Played first: enough for the network's tail to sound, ending at
    // several places on the 256-sample chunks.
    struct Case { int played; int blockSize; int row; float value; int firstChanged; };
    const Case cases[] = {
        { 4096, 512, 4, 5.0f, 0 },   // Wet/Dry: the network's wet and dry levels
        { 4196, 512, 4, 5.0f, 0 },
        { 4351, 64, 2, 1.0f, 0 },    // Width
        { 4352, 1024, 4, 2.0f, 0 },
        { 4396, 100, 4, 5.0f, 0 },
        { 4410, 600, 2, 0.0f, 0 },
        { 4396, 100, 0, 1.0f, 1 },   // Bypass
        { 4410, 512, 0, 1.0f, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.played << " played, then blocks of " << c.blockSize << ", row " << c.row);
        auto render = [&] (bool change) {
            ZalReverb reverb;
            reverb.prepare (44100.0);
            run (reverb, slice (input, 0, c.played), 37);
            if (change)
                reverb.setParameter (c.row, c.value);
            return run (reverb, slice (input, c.played, input.size()), c.blockSize);
        };
        const auto reference = render (false);
        const auto changed = render (true);

        int firstChanged = -1;
        for (int i = 0; i < changed.size() && firstChanged < 0; ++i)
            if (changed.left[(size_t) i] != reference.left[(size_t) i])
                firstChanged = i;
        EXPECT_EQ (firstChanged, c.firstChanged);
    }
}

// Guards the scratch chunking of long host blocks: any block size must give
// the output of small blocks (and never overrun the 256-frame scratch).
TEST (Reverb, LongBlocksMatchShortBlocks)
{
    const auto input = Stereo::noise (8192, 4, 0.5f);
    std::vector<Stereo> outputs;

    for (const int blockSize : { 64, 600, 4096, 8192 })
    {
        ZalReverb reverb;
        reverb.prepare (48000.0);
        outputs.push_back (run (reverb, input, blockSize));
    }

    for (size_t k = 1; k < outputs.size(); ++k)
    {
        EXPECT_EQ (outputs[k].left, outputs[0].left) << k;
        EXPECT_EQ (outputs[k].right, outputs[0].right) << k;
    }
}
