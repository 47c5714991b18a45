#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Guards the hand-over between threads: a setting thread changes every
// parameter (the reverb's settings included) while the audio thread processes
// and forces the bypass. Nothing may race (the thread sanitizer tree runs
// this), and afterwards the effect must match a fresh one given the same
// stored values, so no change was torn or left stale.
TEST (EffectConcurrency, SettingThreadAndAudioThreadShareNothingButTheQueue)
{
    for (const char* kind : { "phaser", "chorus", "delay", "reverb" })
    {
        SCOPED_TRACE (kind);
        auto effect = makePrepared (kind, 44100.0);
        std::atomic<bool> done { false };

        std::thread setter ([&] {
            std::mt19937 rng (11);
            for (int round = 0; round < 3000; ++round)
                for (int i = 0; i < effect->getNumParameters(); ++i)
                {
                    const auto* row = effect->getParameterInfo (i);
                    std::uniform_real_distribution<float> dist (row->minimum, row->maximum);
                    effect->setParameter (i, dist (rng), 0);
                }
            done = true;
        });

        auto input = Stereo::noise (256, 12, 0.5f);
        bool finite = true;
        for (int block = 0; ! done || block < 8; ++block)
        {
            Stereo buffer = input;
            float* channels[2] = { buffer.left.data(), buffer.right.data() };
            effect->setBypassForced (block % 3 == 0);
            effect->process (channels, channels, buffer.size());
            for (int i = 0; i < buffer.size(); ++i)
                finite = finite && std::isfinite (buffer.left[(size_t) i]) && std::isfinite (buffer.right[(size_t) i]);
        }
        setter.join();
        EXPECT_TRUE (finite);

        effect->setBypassForced (false);
        auto fresh = makeEffect (kind);
        for (int i = 0; i < effect->getNumParameters(); ++i)
            fresh->setParameter (i, effect->getParameter (i), 0);

        effect->prepare (44100.0);
        fresh->prepare (44100.0);
        const auto signal = Stereo::noise (8192, 13, 0.5f);
        const auto a = run (*effect, signal);
        const auto b = run (*fresh, signal);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
    }
}
