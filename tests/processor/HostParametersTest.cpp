/*
 * Pins down how the processor presents its parameters to a host. One flat index covers 227 of
 * them: 0 to 199 come from the core's parameter table, and 200 to 226 belong to the five effects,
 * laid end to end. Hand-written cases check the effects and the block edges, and a loop checks
 * table rows against the parameter objects. Further tests write plain values through the processor
 * and follow them to the effect, the listener and the modified flag.
 */
#include "ProcessorFixture.h"

using namespace zaltest;

namespace
{
// Keeps each notification in order, so a test can tell whether one came at all and what the latest
// said.
struct ModifiedProbe : ZalAudioProcessor::Listener
{
    std::vector<bool> states;
    void programModifiedStateChanged (bool modified) override { states.push_back (modified); }
};

juce::RangedAudioParameter& hostParameter (ZalAudioProcessor& p, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[index]);
}
} // namespace

// Guards against hosts losing automation because identifiers, names, ranges
// or value texts differ from the tables.
TEST (HostParameters, IdentifiersNamesRangesAndTexts)
{
    auto processor = makeProcessor();
    // An ASSERT leaves the test on failure, so the indexing below runs only with the full count.
    ASSERT_EQ (processor->getParameters().size(), 227);
    ASSERT_EQ (processor->getNumHostParameters(), 227);

    struct Case
    {
        // Effect ids combine effect and parameter number: index 213 is "Fx2,3" because effect 2
        // starts at 210.
        int index;
        const char* id;
        const char* name;
        float minimum, maximum;
    };
    const Case cases[] {
        { 0, "0", "OSC 1 Sync", 0, 1 },         { 1, "1", "OSC 1 Semi", -36, 36 },
        { 199, "199", nullptr, 0, 0 },           { 200, "Fx0,0", "Bypass", 0, 1 },
        { 205, "Fx0,5", "Wet/Dry", -10, 10 },    { 206, "Fx1,0", "Bypass", 0, 1 },
        { 213, "Fx2,3", "Lowpass", 10, 20000 },  { 216, "Fx3,0", "Bypass", 0, 1 },
        { 222, "Fx4,0", "Bypass", 0, 1 },        { 226, "Fx4,4", "Wet/Dry", 0, 10 },
    };
    for (const auto& c : cases)
    {
        auto& p = hostParameter (*processor, c.index);
        EXPECT_EQ (p.getParameterID(), c.id);
        EXPECT_EQ (p.getVersionHint(), 1);
        // A null name marks a row that checks only the id and version hint; its zero range is a
        // filler.
        if (c.name != nullptr)
        {
            EXPECT_EQ (p.getName (100), c.name) << c.id;
            EXPECT_EQ (p.getNormalisableRange().start, c.minimum) << c.id;
            EXPECT_EQ (p.getNormalisableRange().end, c.maximum) << c.id;
        }
    }

    // Every row: class by type, label = unit, default from the row.
    for (int i = 0; i < 200; ++i)
    {
        const auto* row = ZalCore::getParameterInfo ((unsigned) i);
        auto& p = hostParameter (*processor, i);
        EXPECT_EQ (p.getName (100), juce::String (row->displayName)) << i;
        EXPECT_EQ (p.getLabel(), juce::String (row->unit)) << i;
        switch (row->type)
        {
            case 1: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&p), nullptr) << i; break;
            case 2: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (&p), nullptr) << i; break;
            case 4: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (&p), nullptr) << i; break;
            default: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (&p), nullptr) << i; break;
        }
        // The default makes a round trip through 0 to 1, so the tolerance scales with the range:
        // -36 to 36 allows 0.0072.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), row->defaultValue, 1e-4f * (row->maximum - row->minimum))
            << i;
    }

    // Value texts: On/Off, decimal integers, choice names, the float's text.
    auto text = [&] (int index, float plain)
    {
        auto& p = hostParameter (*processor, index);
        return p.getText (p.convertTo0to1 (plain), 100);
    };
    EXPECT_EQ (text (0, 1.0f), "On");
    EXPECT_EQ (text (0, 0.0f), "Off");
    EXPECT_EQ (text (1, -12.0f), "-12");
    const int filterType = parameterIndex ("Filter1Type");
    // Filled in by the call below; choices[1] needs at least two entries.
    int count = 0;
    const auto* choices = ZalCore::getParameterChoices ((unsigned) filterType, count);
    ASSERT_GT (count, 1);
    EXPECT_EQ (text (filterType, 1.0f), juce::String (choices[1]));
    EXPECT_EQ (text (226, 2.5f), "2.5");
}

// Guards against the modified state not following an edit and its undo.
TEST (HostParameters, PlainValuesReachTheEffectAndTheModifiedState)
{
    auto processor = makeProcessor();
    ModifiedProbe probe;
    processor->addListener (&probe);

    const float before = processor->getParameterPlainValue (201);
    // If the value were already 5, the write would be no edit and could not show a change.
    ASSERT_NE (before, 5.0f);
    processor->setParameterPlainValue (201, 5.0f);
    EXPECT_EQ (processor->getEffect (0).getParameter (1), 5.0f);
    EXPECT_EQ (processor->getParameterPlainValue (201), 5.0f);
    ASSERT_FALSE (probe.states.empty());
    EXPECT_TRUE (probe.states.back());

    // Writing the old value back must clear the state, so it depends on the values, not on whether
    // an edit happened.
    processor->setParameterPlainValue (201, before);
    EXPECT_FALSE (probe.states.back());
    EXPECT_FALSE (processor->isProgramModified());

    // Out-of-range plain values are clamped by the range.
    processor->setParameterPlainValue (226, 50.0f);
    EXPECT_EQ (processor->getParameterPlainValue (226), 10.0f);
    // The probe is destroyed before the processor, so it has to be unregistered first.
    processor->removeListener (&probe);
}

// Guards against effects being found by the wrong name.
TEST (HostParameters, EffectBaseIndicesByName)
{
    auto processor = makeProcessor();
    // Names must match whole and in case: "ZAL Delay", a mere prefix of two effects, gives -1.
    const std::pair<const char*, int> cases[] {
        { "ZAL Phaser", 200 }, { "ZAL Chorus", 206 }, { "ZAL Delay1", 210 }, { "ZAL Delay2", 216 },
        { "ZAL Reverb", 222 }, { "ZAL Delay", -1 },   { "zal reverb", -1 },
    };
    for (const auto& [name, base] : cases)
        EXPECT_EQ (processor->getFxParameterBaseIndex (name), base) << name;
}
