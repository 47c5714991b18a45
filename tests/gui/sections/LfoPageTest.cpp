// The LFO page: rate and division knobs swapping with tempo sync, the
// division text, and LEDs that show each LFO's mean output per page.
#include "SectionPages.h"

#include "gui/editor/ZalLed.h"
#include "gui/editor/ZalLookAndFeelBpm.h"

using namespace sectiontest;

namespace
{
constexpr int lfo1Rate = 79, lfo1Sync = 78, lfo1Division = 138;

juce::Slider* controlFor (IphoneEditorBase& p, int index)
{
    for (int b = 0; b < p.getNumBindings(); ++b)
        if (p.getBinding (b).parameterIndex == index)
            return dynamic_cast<juce::Slider*> (p.getBinding (b).control);
    return nullptr;
}

juce::ToggleButton* switchFor (IphoneEditorBase& p, int index)
{
    for (int b = 0; b < p.getNumBindings(); ++b)
        if (p.getBinding (b).parameterIndex == index)
            return dynamic_cast<juce::ToggleButton*> (p.getBinding (b).control);
    return nullptr;
}

std::vector<ZalLed*> ledsOf (juce::Component& p)
{
    std::vector<ZalLed*> leds;
    for (auto* child : p.getChildren())
        if (auto* led = dynamic_cast<ZalLed*> (child))
            leds.push_back (led);
    return leds;
}

void renderBlocks (ZalAudioProcessor& processor, int count, bool startNote)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < count; ++i)
    {
        juce::MidiBuffer midi;
        if (startNote && i == 0)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 127), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        }
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace

// Guards against the rate knob staying in place of the division knob after
// tempo sync is switched on, on screen or while the page was away.
TEST (LfoPage, TempoSyncSwapsRateAndDivisionKnobs)
{
    auto processor = guitest::makeProcessor();
    processor->setParameterPlainValue (lfo1Sync, 0.0f);
    ShownPage shown (*processor, page ("lfo"));
    auto& p = *shown.page;
    auto* rate = controlFor (p, lfo1Rate);
    auto* division = controlFor (p, lfo1Division);
    ASSERT_TRUE (rate != nullptr && division != nullptr);
    EXPECT_TRUE (rate->isVisible());
    EXPECT_FALSE (division->isVisible());
    EXPECT_EQ (rate->getBounds(), division->getBounds());

    clickAt (*shown.window, *switchFor (p, lfo1Sync));
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (lfo1Sync), 1.0f);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return division->isVisible() && ! rate->isVisible(); }, 100));

    // Off screen: the host switches sync off; the page is right when it returns.
    shown.window->removeChildComponent (&p);
    processor->getParameters()[lfo1Sync]->setValueNotifyingHost (0.0f);
    guitest::pumpPending();
    shown.window->addAndMakeVisible (p);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return rate->isVisible() && ! division->isVisible(); }, 100));
}

// Guards against the division knob writing something other than the
// division's index, or printing a plain number instead of the note length.
TEST (LfoPage, DivisionKnobWritesTheIndexAndShowsTheNoteLength)
{
    auto processor = guitest::makeProcessor();
    processor->setParameterPlainValue (lfo1Sync, 1.0f);
    auto p = page ("lfo").make (processor.get(), nullptr);
    auto* division = controlFor (*p, lfo1Division);
    division->setValue (8.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (lfo1Division), 8.0f);
    auto* lookAndFeel = dynamic_cast<ZalLookAndFeelBpm*> (&division->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_EQ (lookAndFeel->getSliderValueText (*division), "1/4");
    EXPECT_NE (dynamic_cast<ZalLookAndFeelBpm*> (&controlFor (*p, lfo1Rate)->getLookAndFeel()), lookAndFeel);
}

// Guards against two LFO pages on one engine taking each other's samples:
// each must show the mean over its own window, as a page alone would.
TEST (LfoPage, TwoPagesEachShowTheMeanOfTheirOwnWindow)
{
    auto setUp = [] {
        auto processor = guitest::makeProcessor();
        processor->prepareToPlay (48000.0, 256);
        processor->setParameterPlainValue (76, 0.0f); // saw
        processor->setParameterPlainValue (lfo1Sync, 0.0f);
        processor->setParameterPlainValue (lfo1Rate, 3.0f);
        guitest::pumpPending();
        return processor;
    };
    auto shared = setUp();
    auto alone = setUp();
    // Not on screen: their timers stand still and the test ticks them.
    auto first = page ("lfo").make (shared.get(), nullptr);
    auto second = page ("lfo").make (shared.get(), nullptr);
    auto single = page ("lfo").make (alone.get(), nullptr);
    EXPECT_FALSE (first->isTimerRunning());

    renderBlocks (*shared, 4, true);
    renderBlocks (*alone, 4, true);
    first->timerCallback();
    second->timerCallback();
    single->timerCallback();

    renderBlocks (*shared, 6, false);
    renderBlocks (*alone, 6, false);
    first->timerCallback();
    const float firstWindow = ledsOf (*first)[0]->getValue();

    renderBlocks (*shared, 6, false);
    renderBlocks (*alone, 6, false);
    second->timerCallback();
    single->timerCallback();
    first->timerCallback();

    EXPECT_NEAR (ledsOf (*second)[0]->getValue(), ledsOf (*single)[0]->getValue(), 1e-4f);
    // The two halves differ, so a page that lost the first half would show it.
    EXPECT_GT (std::abs (ledsOf (*first)[0]->getValue() - ledsOf (*second)[0]->getValue()), 0.01f);
    EXPECT_GT (std::abs (firstWindow - ledsOf (*first)[0]->getValue()), 0.01f);

    // No audio: the LEDs keep their last value.
    const float kept = ledsOf (*second)[0]->getValue();
    second->timerCallback();
    EXPECT_FLOAT_EQ (ledsOf (*second)[0]->getValue(), kept);
}
