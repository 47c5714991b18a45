#include "EffectHarness.h"
#include "ProbeEffect.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// Guards against an older value played over a newer one: of several changes
// to one row before a block (a program load, then a knob, then the host),
// the block plays the one made last, which getParameter reports.
TEST (EffectAudioThreadChanges, TheLatestChangeBeforeABlockWins)
{
    const std::vector<float> sequences[] = {
        { 0.0f, 10.0f },
        { 10.0f, 0.0f },
        { 10.0f, 2.0f, 0.0f },
        { 0.0f, 2.0f, 10.0f },
    };
    const auto signal = Stereo::noise (4096, 21, 0.5f);

    for (const char* kind : { "chorus", "reverb" })
        for (const auto& values : sequences)
        {
            SCOPED_TRACE (testing::Message() << kind << ": " << values.size() << " changes, the last " << values.back());
            const int mix = kind == std::string ("chorus") ? 3 : 4; // Mix, Wet/Dry
            auto effect = makePrepared (kind);
            auto reference = makePrepared (kind);
            for (const float value : values)
                effect->setParameter (mix, value);
            reference->setParameter (mix, values.back());

            EXPECT_EQ (effect->getParameter (mix), values.back());
            const auto heard = run (*effect, signal);
            const auto expected = run (*reference, signal);
            EXPECT_TRUE (heard.left == expected.left && heard.right == expected.right) << "an older value was played";
        }
}

// Guards the audio side's order: it takes the marks, then reads the values.
// Read first and cleared after, a value stored and marked in between would
// lose its mark and never play, while the parameter, the host and the saved
// state hold it. The audio thread is held inside one row's apply, in a block
// or in a reset, while another thread sets a row; the next block must play
// every stored value.
TEST (EffectAudioThreadChanges, AValueSetWhileARowAppliesIsNotLost)
{
    struct Case
    {
        const char* name;
        bool inReset;
        int rowHeld, rowSet;
    };
    const Case cases[] = {
        { "block, the row being applied", false, 0, 0 },
        { "block, a row applied before", false, 1, 0 },
        { "block, a row still to apply", false, 0, 1 },
        { "reset, the row being applied", true, 0, 0 },
        { "reset, a row applied before", true, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProbeEffect effect;
        effect.prepare (44100.0);
        effect.reset();
        effect.setParameter (0, 2.0f);
        effect.setParameter (1, 3.0f);

        bool held = false;
        effect.insideApply = [&] (int row) {
            if (row != c.rowHeld || held)
                return;
            held = true;
            std::thread ([&] { effect.setParameter (c.rowSet, 7.0f); }).join();
        };
        if (c.inReset)
            effect.reset();
        else
            effect.playBlock();
        effect.insideApply = nullptr;
        ASSERT_TRUE (held);

        effect.playBlock();
        EXPECT_EQ (effect.getParameter (c.rowSet), 7.0f);
        for (const int row : { 0, 1 })
            EXPECT_EQ (effect.playing (row), effect.getParameter (row)) << "row " << row << " plays a value no longer stored";
    }
}
