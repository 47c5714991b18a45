#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <limits>

// Guards against values from program files, patches and hosts reaching the
// DSP unchecked: every row clamps to its range and non-finite input becomes
// the row's default, by index and by text alike.
TEST (EffectSetterSanitising, EveryRowClampsAndReplacesNonFiniteInput)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    for (const char* kind : { "phaser", "chorus", "delay", "reverb" })
    {
        auto effect = makeEffect (kind);

        for (int i = 0; i < effect->getNumParameters(); ++i)
        {
            const auto& row = *effect->getParameterInfo (i);
            SCOPED_TRACE (std::string (kind) + " " + row.identifier);

            struct Case { float input; float expected; };
            const Case cases[] = {
                { row.minimum - 1.0f, row.minimum },
                { row.maximum * 10.0f + 1.0f, row.maximum },
                { -1.0e30f, row.minimum },
                { nan, row.defaultValue },
                { inf, row.defaultValue },
                { -inf, row.defaultValue },
            };

            for (const auto& c : cases)
            {
                effect->setParameter (i, (row.minimum + row.maximum) * 0.5f);
                effect->setParameter (i, c.input);
                EXPECT_EQ (effect->getParameter (i), c.expected) << "input " << c.input;
            }

            for (const char* text : { "nan", "inf", "-inf", "1e300" })
            {
                effect->setParameterFromText (i, text);
                const float value = effect->getParameter (i);
                EXPECT_TRUE (value >= row.minimum && value <= row.maximum) << text << " gave " << value;
            }
        }
    }
}

// Guards against a delay Depth above the range (read from a patch as text)
// making the feedback loop run away.
TEST (EffectSetterSanitising, OutOfRangeDelayDepthCannotRunAway)
{
    ZalDelay delay;
    delay.prepare (44100.0);
    delay.setParameterFromText (1, "0.001");
    delay.setParameterFromText (2, "20"); // feedback 1.98 if taken as given
    delay.setParameterFromText (5, "10");
    delay.reset();

    const auto out = run (delay, Stereo::impulse (44100));
    for (float v : out.left)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LT (rms (out.left, 40000, 44100), 1e-3);
}

// Guards against "nan" from a patch sticking in the phaser's filter states.
TEST (EffectSetterSanitising, NanTextLeavesThePhaserFinite)
{
    ZalPhaser phaser;
    phaser.prepare (44100.0);
    for (int i = 1; i < phaser.getNumParameters(); ++i)
        phaser.setParameterFromText (i, "nan");
    phaser.reset();

    const auto out = run (phaser, Stereo::noise (8192));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    EXPECT_GT (rms (out.left, 4096, 8192), 0.01);
}
