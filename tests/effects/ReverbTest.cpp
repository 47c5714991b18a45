#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <optional>

// Guards the wet and dry levels of the WetDry law (juce::Reverb doubles its
// dry path): at 10 the output carries no dry signal, at 0 no reverb tail.
TEST (Reverb, WetDryLaw)
{
    struct Case { float wetDry; float firstSample; bool tail; };
    for (const Case c : { Case { 10.0f, 0.0f, true }, Case { 5.0f, 1.5f, true }, Case { 2.0f, 1.8f, true }, Case { 0.0f, 2.0f, false } })
    {
        SCOPED_TRACE (c.wetDry);
        ZalReverb reverb;
        reverb.setParameter (4, c.wetDry, 0);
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
// a setter only queues them, and the audio thread hands them over between chunks.
TEST (Reverb, SettingsReachTheReverbOnlyThroughProcess)
{
    ZalReverb reverb;
    reverb.prepare (44100.0);
    EXPECT_FLOAT_EQ (reverb.getReverbSettings().roomSize, 0.3f);
    EXPECT_FLOAT_EQ (reverb.getReverbSettings().wetLevel, 1.0f);

    reverb.setParameter (1, 10.0f, 0);
    reverb.setParameter (2, 2.0f, 0);
    reverb.setParameter (3, 4.0f, 0);
    reverb.setParameter (4, 0.0f, 0);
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

// Guards the 256-sample chunking: marked changes are compared with positions
// inside the chunk, so an offset past 255 waits for the end of the block.
TEST (Reverb, QueuedChangesFollowTheChunkPositions)
{
    const auto input = Stereo::noise (600, 9, 0.5f);

    auto render = [&] (int blockSize, std::optional<int> bypassOffset) {
        ZalReverb reverb;
        reverb.prepare (44100.0);
        silence (reverb, 4410);
        if (bypassOffset)
            reverb.setParameter (0, 1.0f, *bypassOffset);
        return run (reverb, Stereo (input), blockSize);
    };

    struct Case { int blockSize; int offset; int firstChanged; };
    for (const Case c : { Case { 512, 100, 65 }, Case { 512, 300, -1 }, Case { 600, 300, -1 }, Case { 600, 200, 193 } })
    {
        SCOPED_TRACE (testing::Message() << c.blockSize << " / " << c.offset);
        const auto reference = render (c.blockSize, std::nullopt);
        const auto changed = render (c.blockSize, c.offset);

        int firstChanged = -1;
        for (int i = 0; i < c.blockSize && firstChanged < 0; ++i)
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
