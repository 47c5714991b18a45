#include "EffectHarness.h"
#include "ProbeEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace
{
struct Case
{
    const char* kind;
    int audioRow;                   // set to its final value by the audio thread, and last by the setter (LFOs stay in step)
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
// forces the bypass and sets one row before every block, as host automation
// does, which the setting thread also sets last. Nothing may race (the thread
// sanitizer tree runs this), and afterwards the effect, as it runs (no
// prepare or reset, which would rebuild every value from the stored ones),
// must sound like a fresh one given the same stored values: no change torn,
// lost or left stale.
TEST (EffectConcurrency, SettingThreadAndAudioThreadShareOnlyStoredValues)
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
                    effect->setParameter (i, dist (rng));
                }
            for (int i = 0; i < effect->getNumParameters(); ++i)
                effect->setParameter (i, c.finalValues[(size_t) i]);
            done = true;
        });

        auto input = Stereo::noise (256, 12, 0.5f);
        bool finite = true;
        int processed = 0;
        for (int block = 0; ! done || block < 8; ++block)
        {
            effect->setParameter (c.audioRow, c.finalValues[(size_t) c.audioRow]);
            Stereo buffer = input;
            float* channels[2] = { buffer.left.data(), buffer.right.data() };
            effect->setBypassForced (block % 3 == 0);
            effect->process (channels, channels, buffer.size());
            processed += buffer.size();
            ++blocksDone;
            // The setter's turn: where the two threads share a core it would
            // otherwise wait a whole time slice per round.
            std::this_thread::yield();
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
            fresh->setParameter (i, effect->getParameter (i));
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

namespace
{
// One parameter that two threads set, with two values of its range that sound apart.
struct SharedRow
{
    const char* kind;
    int row;
    float first, second;
};

const SharedRow sharedRows[] = {
    { "delay", 3, 200.0f, 12000.0f }, // Lowpass: three coefficients from one value
    { "phaser", 5, -7.0f, 6.0f },     // Wet/Dry: two levels
    { "reverb", 4, 2.0f, 9.0f },      // Wet/Dry: two levels
    { "chorus", 3, 1.0f, 9.0f },      // Mix
};

// The effect two threads set and a reference that gets the stored value
// alone, prepared alike, with echoes short enough to be heard at once.
struct Pair
{
    std::unique_ptr<KdfxCore> effect, reference;

    explicit Pair (const char* kind) : effect (makeEffect (kind)), reference (makeEffect (kind))
    {
        for (auto* e : { effect.get(), reference.get() })
        {
            e->prepare (44100.0);
            if (dynamic_cast<ZalDelay*> (e) != nullptr)
                e->setParameter (1, 0.001f);
            e->reset();
        }
    }
};

bool sameBits (const Stereo& a, const Stereo& b) { return a.left == b.left && a.right == b.right; }
} // namespace

// Guards the setter's order: it stores the value, then marks the row.
// Marked first, a block that came between the two steps would take the mark
// with the older value, and the value stored after it would never play while
// the parameter, the host and the saved state hold it. One setter is held
// between its two steps while another thread sets the same row and, in one
// case, a block plays; afterwards the stored value plays.
TEST (EffectConcurrency, ASetterHeldHalfWayLeavesTheStoredValuePlaying)
{
    for (const bool blockWhileHeld : { false, true })
    {
        SCOPED_TRACE (blockWhileHeld ? "a block plays while the setter is held" : "no block while the setter is held");
        ProbeEffect effect;
        effect.prepare (44100.0);
        effect.reset();

        bool held = false;
        HeldSetter::holdOnce = [&] {
            held = true;
            std::thread ([&] { effect.setParameter (0, 7.0f); }).join();
            if (blockWhileHeld)
                effect.playBlock();
        };
        std::thread ([&] { effect.setParameter (0, 3.0f); }).join();
        HeldSetter::holdOnce = nullptr;
        ASSERT_TRUE (held);

        effect.playBlock();
        EXPECT_EQ (effect.getParameter (0), 7.0f);
        EXPECT_EQ (effect.playing (0), effect.getParameter (0)) << "the effect plays a value that is not the stored one";
    }
}

// Guards the hand-over of each real effect, over many rounds in which two
// threads set one parameter at the same moment: after each round one block
// plays, and it must sound as the stored value alone does, never another
// value nor coefficients of both (the delay's low-pass takes three from one
// value).
TEST (EffectConcurrency, TwoThreadsSettingOneParameterLeaveTheStoredValuePlaying)
{
    constexpr int rounds = 3000;
    const auto block = Stereo::noise (64, 32, 0.5f);
    for (const auto& c : sharedRows)
    {
        SCOPED_TRACE (c.kind);
        Pair pair (c.kind);

        std::atomic<int> round { -1 }, setsDone { 0 };
        std::atomic<bool> stop { false };
        auto setter = [&] (bool isFirst) {
            for (int r = 0; ! stop; ++r)
            {
                while (round.load() < r && ! stop)
                    std::this_thread::yield();
                if (stop)
                    return;
                // Each round's values differ from the last round's and from each other.
                const float t = (float) (r % 7) / 7.0f;
                const float value = isFirst ? c.first + t * 0.5f * (c.second - c.first) : c.second - t * 0.4f * (c.second - c.first);
                pair.effect->setParameter (c.row, value);
                ++setsDone;
            }
        };
        std::thread a (setter, true), b (setter, false);

        int wrongRound = -1;
        for (int r = 0; r < rounds && wrongRound < 0; ++r)
        {
            round = r;
            while (setsDone.load() < 2 * (r + 1))
                std::this_thread::yield();
            pair.reference->setParameter (c.row, pair.effect->getParameter (c.row));
            if (! sameBits (run (*pair.effect, block), run (*pair.reference, block)))
                wrongRound = r;
        }
        stop = true;
        a.join();
        b.join();
        EXPECT_EQ (wrongRound, -1) << "a round left the effect playing what is not stored";
    }
}
