#include "../ProcessorFixture.h"

using namespace zaltest;

namespace
{
// An export: non-realtime, prepared and rendered with a note in its first block.
juce::AudioBuffer<float> offlineRender (ZalAudioProcessor& processor)
{
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (2, 2, testRate, testBlock);
    processor.prepareToPlay (testRate, testBlock);
    return render (processor, 100, noteWithBreath (69));
}
} // namespace

// Runs in a process of its own, so the wave tables are still loading when it
// starts. Guards against an offline render started at once after the
// plug-in is created racing through the loading time and losing its notes:
// it plays the same samples as one started once the tables are ready.
TEST (OfflineStart, RenderStartedWhileLoadingPlaysEveryNote)
{
    auto& early = firstProcessor();
    if (early.isLoadingFinished())
        GTEST_SKIP() << "the wave tables were ready before the render started";
    const auto first = offlineRender (early);
    EXPECT_GT (peak (first), 0.01f);

    auto later = makeProcessor();
    ASSERT_TRUE (waitUntilLoaded (*later));
    const auto second = offlineRender (*later);
    ASSERT_EQ (first.getNumSamples(), second.getNumSamples());
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < first.getNumSamples(); ++i)
            differing += first.getSample (c, i) != second.getSample (c, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
