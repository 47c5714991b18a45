#include "../ProcessorFixture.h"

using namespace zaltest;

// Runs in a process of its own, so the wave tables are still loading when it
// starts. Guards against sound (or half-built tables) reaching the host
// while loading, and against MIDI of those blocks being kept for later.
TEST (LoadingSilence, BlocksAreExactSilenceAndTheirMidiIsDropped)
{
    auto& processor = firstProcessor();
    processor.setPlayConfigDetails (2, 2, testRate, testBlock);
    processor.prepareToPlay (testRate, testBlock);

    juce::AudioBuffer<float> buffer (2, testBlock);
    int blocksWhileLoading = 0;
    for (int b = 0; b < 8 && ! processor.isLoadingFinished(); ++b)
    {
        auto midi = noteWithBreath (69);
        buffer.clear();
        buffer.setSample (0, 10, 0.5f); // whatever the host left there must go
        processor.processBlock (buffer, midi);
        if (processor.isLoadingFinished())
            break;
        ++blocksWhileLoading;
        EXPECT_EQ (peak (buffer), 0.0f) << "block " << b;
    }
    if (blocksWhileLoading == 0)
        GTEST_SKIP() << "the wave tables were ready before the first block";

    ASSERT_TRUE (waitUntilLoaded (processor));
    EXPECT_EQ (peak (render (processor, 40)), 0.0f) << "a note from a loading block sounded later";
    EXPECT_GT (peak (render (processor, 40, noteWithBreath (69))), 0.01f);
}
