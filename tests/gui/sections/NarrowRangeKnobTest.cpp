// A knob narrower than its parameter: the enhancer mix covers 0 .. 10 of a
// parameter that reaches -10.
#include "SectionPages.h"

using namespace sectiontest;

// Guards against a refresh or a program load writing the knob's clamped
// value back over a negative enhancer mix: only the user's own turn writes.
TEST (NarrowRangeKnob, NegativeEnhancerMixSurvivesLoadsAndRefreshes)
{
    auto processor = guitest::makeProcessor();
    constexpr int enhancerMix = 127;
    ShownPage shown (*processor, page ("exciter"));
    auto* mix = dynamic_cast<juce::Slider*> (shown.page->getBinding (4).control);
    ASSERT_NE (mix, nullptr);
    EXPECT_DOUBLE_EQ (mix->getMinimum(), 0.0);

    // A program with a negative mix follows one with a positive mix.
    processor->setParameterPlainValue (enhancerMix, 3.0f);
    auto state = processor->createProgramStateXml();
    processor->setParameterPlainValue (enhancerMix, -5.0f);
    auto negative = processor->createProgramStateXml();
    processor->applyProgramStateXml (*state, true);
    guitest::pumpPending();
    ASSERT_DOUBLE_EQ (mix->getValue(), 3.0);

    ParameterWatch watch (*processor);
    processor->applyProgramStateXml (*negative, true);
    guitest::pumpPending();
    shown.page->refreshAllControls();
    guitest::pumpPending();
    shown.window->removeChildComponent (shown.page.get());
    shown.window->addAndMakeVisible (*shown.page);
    guitest::pumpPending();

    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (enhancerMix), -5.0f);
    EXPECT_DOUBLE_EQ (mix->getValue(), 0.0);
    EXPECT_LE (watch.writes (enhancerMix), 1) << "only the program load may write it";

    // The exciter mix covers its whole range.
    auto* exciterMix = dynamic_cast<juce::Slider*> (shown.page->getBinding (1).control);
    EXPECT_DOUBLE_EQ (exciterMix->getMinimum(), -10.0);

    // The user's own turn does write.
    mix->setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (enhancerMix), 2.0f);
}
