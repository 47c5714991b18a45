#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
struct Case
{
    const char* kind;
    int audioRow;                   // the row only the audio thread sets, to its final value (LFOs stay in step)
    std::vector<float> finalValues; // every row, set last; tails short enough to die out while settling
};

float largestDifference (const Stereo& a, const Stereo& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i)
        largest = std::max ({ largest, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return largest;
}
} // namespace

// Guards the hand-over between threads: a setting thread changes every
// parameter (the reverb's settings included) while the audio thread processes,
// forces the bypass and sets a row of its own before every block, as host
// automation does. Nothing may race (the thread sanitizer tree runs
// this), and afterwards the effect, as it runs (no prepare or reset, which
// would rebuild every value from the stored ones), must sound like a fresh
// one given the same stored values: no change torn, lost or left stale. The
// setter waits for a block between its rounds, so the queue never fills (a
// full queue drops changes until the next reset, by design).
TEST (EffectConcurrency, SettingThreadAndAudioThreadShareNothingButTheQueue)
{
    const Case cases[] = {
        { "phaser", 2, { 0.0f, 7.3f, 1.0f, 3.1f, 6.7f, 2.9f } },
        { "chorus", 1, { 0.0f, 1.0f, 4.1f, 6.3f } },
        { "delay", 1, { 0.0f, 0.0137f, 0.0f, 5000.0f, 200.0f, 6.1f } },
        { "reverb", 2, { 0.0f, 0.0f, 7.7f, 10.0f, 5.5f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto effect = makePrepared (c.kind, 44100.0);
        ASSERT_EQ ((size_t) effect->getNumParameters(), c.finalValues.size());
        std::atomic<bool> done { false };
        std::atomic<int> blocksDone { 0 };

        std::thread setter ([&] {
            auto waitForABlock = [&blocksDone, seen = 0] () mutable {
                while (blocksDone.load() == seen)
                    std::this_thread::yield();
                seen = blocksDone.load();
            };
            std::mt19937 rng (11);
            for (int round = 0; round < 1000; ++round, waitForABlock())
                for (int i = 0; i < effect->getNumParameters(); ++i)
                {
                    if (i == c.audioRow)
                        continue;
                    const auto* row = effect->getParameterInfo (i);
                    std::uniform_real_distribution<float> dist (row->minimum, row->maximum);
                    effect->setParameter (i, dist (rng), 0);
                }
            for (int i = 0; i < effect->getNumParameters(); ++i)
                if (i != c.audioRow)
                    effect->setParameter (i, c.finalValues[(size_t) i], 0);
            done = true;
        });

        auto input = Stereo::noise (256, 12, 0.5f);
        bool finite = true;
        int processed = 0;
        effect->beginAudioBlock();
        for (int block = 0; ! done || block < 8; ++block)
        {
            effect->setParameter (c.audioRow, c.finalValues[(size_t) c.audioRow], 0);
            Stereo buffer = input;
            float* channels[2] = { buffer.left.data(), buffer.right.data() };
            effect->setBypassForced (block % 3 == 0);
            effect->process (channels, channels, buffer.size());
            processed += buffer.size();
            ++blocksDone;
            for (int i = 0; i < buffer.size(); ++i)
                finite = finite && std::isfinite (buffer.left[(size_t) i]) && std::isfinite (buffer.right[(size_t) i]);
        }
        setter.join();
        EXPECT_TRUE (finite);
        effect->setBypassForced (false);

        // The reference: the same stored values, every derived value rebuilt
        // from them by prepare.
        auto fresh = makeEffect (c.kind);
        for (int i = 0; i < effect->getNumParameters(); ++i)
        {
            EXPECT_EQ (effect->getParameter (i), c.finalValues[(size_t) i]) << i;
            fresh->setParameter (i, effect->getParameter (i), 0);
        }
        fresh->prepare (44100.0);

        // As many samples for the fresh one (its LFO reaches the same phase),
        // then both settle: smoothing done, tails gone.
        silence (*fresh, processed);
        const int settle = samplesFor (4.0, 44100.0);
        silence (*effect, settle);
        silence (*fresh, settle);

        const auto signal = Stereo::noise (8192, 13, 0.5f);
        const auto a = run (*effect, signal);
        const auto b = run (*fresh, signal);
        EXPECT_LT (largestDifference (a, b), 1.0e-3f);
        EXPECT_GT (rms (a.left, 0, a.size()), 0.01);
    }
}
