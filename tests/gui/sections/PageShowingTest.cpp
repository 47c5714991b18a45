// Pages on and off screen: the timer runs only while a page is shown, an
// off-screen page catches up when it returns, and captions pass presses on.
#include "SectionPages.h"

#include <thread>

using namespace sectiontest;

// Guards against hidden pages ticking every 20 ms (seven frames' worth of
// pages in the compact view) and against a page that stays stopped when shown.
TEST (PageShowing, TimerRunsOnlyWhileThePageIsShown)
{
    auto processor = guitest::makeProcessor();
    ShownPage shown (*processor, page ("lfo"));
    auto& p = *shown.page;
    EXPECT_TRUE (p.isTimerRunning());

    shown.window->removeChildComponent (&p);
    EXPECT_FALSE (p.isTimerRunning());
    shown.window->addAndMakeVisible (p);
    EXPECT_TRUE (p.isTimerRunning());

    // A hidden ancestor hides the page too (a tab that is not current).
    juce::Component tab;
    tab.setBounds (shown.window->getLocalBounds());
    shown.window->addAndMakeVisible (tab);
    tab.addAndMakeVisible (p);
    EXPECT_TRUE (p.isTimerRunning());
    tab.setVisible (false);
    EXPECT_FALSE (p.isTimerRunning());
    tab.setVisible (true);
    EXPECT_TRUE (p.isTimerRunning());
    tab.removeChildComponent (&p);
    shown.window->removeChildComponent (&tab);
    EXPECT_FALSE (p.isTimerRunning());
}

// Guards against a page that misses changes made while it was off screen.
TEST (PageShowing, OffScreenPageCatchesUpWhenShown)
{
    auto processor = guitest::makeProcessor();
    ShownPage shown (*processor, page ("eg3"));
    auto& p = *shown.page;
    auto* attack = dynamic_cast<juce::Slider*> (p.getBinding (1).control);
    ASSERT_EQ (p.getBinding (1).parameterIndex, 66);

    shown.window->removeChildComponent (&p);
    processor->setParameterPlainValue (66, 1.0f);
    guitest::pumpPending();
    processor->setParameterPlainValue (66, 7.5f);
    guitest::pumpPending();
    EXPECT_NE (attack->getValue(), 7.5) << "an unparented page ignores changes";

    shown.window->addAndMakeVisible (p);
    EXPECT_TRUE (guitest::pumpUntil ([&] { return std::abs (attack->getValue() - 7.5) < 1e-6; }));
}

// Guards against captions swallowing presses meant for a flick, and knobs
// letting them through.
TEST (PageShowing, CaptionsPassPressesToThePageAndControlsKeepThem)
{
    struct Counter : IphoneEditorBase::FlickListener
    {
        void flickStarted() override { ++starts; }
        int starts = 0;
    } counter;
    auto processor = guitest::makeProcessor();
    ShownPage shown (*processor, page ("eg1"), &counter);
    auto& p = *shown.page;

    auto* caption = findLabel (p, TRANS ("ATTACK"));
    ASSERT_NE (caption, nullptr);
    clickAt (*shown.window, *caption);
    EXPECT_EQ (counter.starts, 1);

    clickAt (*shown.window, *p.getBinding (1).control); // a knob
    clickAt (*shown.window, *p.getBinding (0).control); // the switch
    EXPECT_EQ (counter.starts, 1);
}

// Guards against pages that ignore the processor's knob mode, or restyle
// their knobs on a host's thread when a restored state sets it there.
TEST (PageShowing, KnobsFollowTheKnobMode)
{
    auto processor = guitest::makeProcessor();
    processor->setKnobMode (0);
    auto p = page ("master").make (processor.get(), nullptr);
    auto* knob = dynamic_cast<juce::Slider*> (p->getBinding (0).control);
    EXPECT_EQ (knob->getSliderStyle(), juce::Slider::Rotary);
    processor->setKnobMode (1);
    EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    std::thread host ([&] { processor->setKnobMode (0); });
    host.join();
    EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << "restyled off the message thread";
    EXPECT_TRUE (guitest::pumpUntil ([&] { return knob->getSliderStyle() == juce::Slider::Rotary; }));
}
