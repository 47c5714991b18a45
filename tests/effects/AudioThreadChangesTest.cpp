#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// One step of a parameter's history before a block.
enum class By
{
    audioThread, // setParameter on the audio thread (the one that processes)
    otherThread, // setParameter on another thread (the editor's, a program load)
};

struct Change
{
    By by;
    float value = 0.0f;
};

void make (KdfxCore& effect, int index, const Change& change)
{
    switch (change.by)
    {
        case By::audioThread: effect.setParameter (index, change.value, 0); break;
        case By::otherThread: std::thread ([&] { effect.setParameter (index, change.value, 0); }).join(); break;
    }
}
} // namespace

// Guards the order of changes made on different threads: a change made later
// must win, whichever thread made it, also when both wait for the same block
// (playing the changes of one thread before the other's played an older
// value over a newer one, while getParameter already reported the newer).
TEST (EffectAudioThreadChanges, TheLatestChangeWinsWhicheverThreadMadeIt)
{
    struct Case
    {
        const char* name;
        std::vector<Change> changes; // all before one block
        float expected;
    };
    const Case cases[] {
        { "other, then audio", { { By::otherThread, 0.0f }, { By::audioThread, 10.0f } }, 10.0f },
        { "audio, then other", { { By::audioThread, 0.0f }, { By::otherThread, 10.0f } }, 10.0f },
        { "audio, other, audio", { { By::audioThread, 10.0f }, { By::otherThread, 2.0f }, { By::audioThread, 0.0f } }, 0.0f },
        { "other, audio, other", { { By::otherThread, 0.0f }, { By::audioThread, 2.0f }, { By::otherThread, 10.0f } }, 10.0f },
    };
    const auto signal = Stereo::noise (4096, 21, 0.5f);

    for (const char* kind : { "chorus", "reverb" })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (kind) + ": " + c.name);
            const int mix = kind == std::string ("chorus") ? 3 : 4; // Mix, Wet/Dry
            auto effect = makePrepared (kind);
            auto reference = makePrepared (kind);
            for (const auto& change : c.changes)
                make (*effect, mix, change);
            reference->setParameter (mix, c.expected, 0);

            EXPECT_EQ (effect->getParameter (mix), c.expected);
            const auto heard = run (*effect, signal);
            const auto expected = run (*reference, signal);
            EXPECT_TRUE (heard.left == expected.left && heard.right == expected.right) << "an older value was played";
        }
}
