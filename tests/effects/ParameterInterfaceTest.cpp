#include "EffectHarness.h"

#include <gtest/gtest.h>

namespace
{
    struct TableCase
    {
        const char* kind;
        const char* name;
        std::vector<std::string> identifiers;
    };
}

// Guards the names and identifier order that program files, host parameter
// indices and the by-name lookups all depend on.
TEST (EffectParameterTables, NamesAndIdentifiersInTableOrder)
{
    const TableCase cases[] = {
        { "phaser", "ZAL Phaser", { "Bypass", "Stereo", "Speed", "Feedback", "Lowpass", "WetDry" } },
        { "chorus", "ZAL Chorus", { "Bypass", "Rate", "Depth", "Mix" } },
        { "delay", "ZAL Delay", { "Bypass", "Time", "Depth", "Lowpass", "Highpass", "WetDry" } },
        { "reverb", "ZAL Reverb", { "Bypass", "Size", "Width", "HighDamp", "WetDry" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto effect = makeEffect (c.kind);
        EXPECT_EQ (effect->name, c.name);
        ASSERT_EQ (effect->getNumParameters(), (int) c.identifiers.size());

        for (int i = 0; i < effect->getNumParameters(); ++i)
        {
            const auto* row = effect->getParameterInfo (i);
            ASSERT_NE (row, nullptr);
            EXPECT_EQ (row->identifier, c.identifiers[(size_t) i]);
            EXPECT_EQ (effect->getParameter (i), row->defaultValue) << row->identifier;
            EXPECT_EQ (effect->getParameterIndex (row->identifier), i);
        }

        EXPECT_EQ (effect->getParameterInfo (effect->getNumParameters()), nullptr);
        EXPECT_EQ (effect->getParameterInfo (-1), nullptr);
        EXPECT_EQ (effect->getParameter (effect->getNumParameters()), 0.0f);
        EXPECT_EQ (effect->getParameterInfo (0)->type, 1);
    }
}

// Guards against a setter that waits for the audio thread before the stored
// value changes, and against a change that plays anywhere but from the first
// sample of the next block, wherever that block begins on the effect's
// 64-sample grid and however long it is.
TEST (EffectParameterHandOver, AChangePlaysFromTheNextBlocksFirstSample)
{
    struct Case { int played; int blockSize; };
    // The wet share is smoothed after each sample, so a change that plays
    // from a block's first sample shows in its second.
    for (const Case c : { Case { 4410, 256 }, Case { 4447, 256 }, Case { 4415, 100 }, Case { 4416, 441 }, Case { 4400, 1 } })
    {
        SCOPED_TRACE (testing::Message() << c.played << " played, then blocks of " << c.blockSize);
        ZalDelay delay;
        delay.prepare (44100.0);
        delay.setParameter (1, 2.0f); // no echo inside the test
        delay.setParameter (5, 0.0f);
        delay.reset();
        run (delay, Stereo (c.played), 37);

        delay.setParameter (5, 10.0f);
        EXPECT_EQ (delay.getParameter (5), 10.0f);

        const auto out = run (delay, Stereo::generate (512, [] (int) { return 1.0f; }), c.blockSize);
        int firstChanged = -1;
        for (int i = 0; i < out.size() && firstChanged < 0; ++i)
            if (out.left[(size_t) i] != 1.0f)
                firstChanged = i;

        EXPECT_EQ (firstChanged, 1);
    }
}

// Guards the value texts program files store and read back.
TEST (EffectParameterText, ValueTextsAndParsing)
{
    ZalPhaser phaser;
    ZalChorus chorus;
    ZalDelay delay;

    EXPECT_EQ (phaser.getParameterText (0), "Off");
    phaser.setParameter (0, 1.0f);
    EXPECT_EQ (phaser.getParameterText (0), "On");
    EXPECT_EQ (phaser.getParameterText (1), "2.50");
    EXPECT_EQ (delay.getParameterText (3), "20000.00");
    EXPECT_EQ (delay.getParameterText (1), "0.25");
    EXPECT_EQ (phaser.getParameterText (6), "");

    struct Case { KdfxCore* effect; int index; float before; const char* text; float expected; };
    const Case cases[] = {
        { &phaser, 0, 1.0f, "OFF", 0.0f },
        { &phaser, 0, 0.0f, "On", 1.0f },
        { &phaser, 0, 1.0f, "maybe", 0.0f },     // unknown word: the row's default
        { &chorus, 2, 0.0f, "7", 7.0f },
        { &chorus, 2, 0.0f, " 3.5 units", 3.5f }, // the leading number
        { &chorus, 2, 5.0f, "none", 0.0f },       // no number at all: 0
        { &delay, 1, 1.0f, "0.04", 0.04f },
        { &delay, 3, 100.0f, "1.5e4", 15000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        c.effect->setParameter (c.index, c.before);
        c.effect->setParameterFromText (c.index, c.text);
        EXPECT_FLOAT_EQ (c.effect->getParameter (c.index), c.expected);
    }

    // Text and parsing round-trip for every row.
    for (auto* effect : { (KdfxCore*) &phaser, (KdfxCore*) &chorus, (KdfxCore*) &delay })
        for (int i = 0; i < effect->getNumParameters(); ++i)
        {
            const float before = effect->getParameter (i);
            effect->setParameterFromText (i, effect->getParameterText (i));
            EXPECT_NEAR (effect->getParameter (i), before, 0.005f) << effect->name << " " << i;
        }
}

// Guards the by-name access that program loading uses.
TEST (EffectParameterText, AccessByIdentifier)
{
    ZalChorus chorus;
    EXPECT_EQ (chorus.getParameterByName ("Depth"), 7.0f);
    EXPECT_EQ (chorus.getParameterByName ("Nope"), 0.0f);
    EXPECT_EQ (chorus.getParameterByName (nullptr), 0.0f);
    EXPECT_EQ (chorus.getParameterIndex ("Nope"), -1);

    chorus.setParameterByName ("Mix", 4.0f);
    EXPECT_EQ (chorus.getParameter (3), 4.0f);

    chorus.setParameterByName ("Nope", 4.0f);
    for (int i = 0; i < chorus.getNumParameters(); ++i)
        EXPECT_EQ (chorus.getParameter (i), i == 3 ? 4.0f : chorus.getParameterInfo (i)->defaultValue);

    int count = 7;
    EXPECT_EQ (chorus.getParameterChoices (0, count), nullptr);
    EXPECT_EQ (count, 7);
}

// Guards against a change lost or held back behind others: however many
// changes come between two blocks, each effect's Bypass, set last, plays from
// the next block; and a reset with changes still waiting plays the stored
// values, not older ones.
TEST (EffectParameterHandOver, ABypassAfterManyChangesPlaysAtOnce)
{
    for (const char* kind : { "phaser", "chorus", "delay", "reverb" })
        for (const bool resetFirst : { false, true })
        {
            SCOPED_TRACE (std::string (kind) + (resetFirst ? ", reset first" : ""));
            auto effect = makePrepared (kind, 44100.0);
            for (int i = 0; i < 5000; ++i)
                effect->setParameter (1, effect->getParameter (1));
            effect->setParameter (0, 1.0f);
            if (resetFirst)
                effect->reset();

            const auto input = Stereo::noise (4410, 7, 0.5f);
            const auto out = run (*effect, input);
            for (int i = 441; i < input.size(); ++i)
                ASSERT_NEAR (out.left[(size_t) i], input.left[(size_t) i], 1e-5f) << i;
        }
}
