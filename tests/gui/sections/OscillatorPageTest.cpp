// The oscillator pages: numbered titles, and the fourth oscillator's noise captions.
#include "SectionPages.h"

using namespace sectiontest;

// Guards against the fourth oscillator showing pulse captions for its noise
// knobs, or numbered titles that change with the language.
TEST (OscillatorPage, TitlesAndNoiseCaptionsReadTheSameInEveryLanguage)
{
    auto processor = guitest::makeProcessor();
    struct Case
    {
        const char* page;
        const char* title;
        const char* levelCaption;
        const char* widthCaption;
    };
    const Case cases[] = {
        { "osc1", "OSC 1", "PWM\n", "WIDTH" },
        { "osc3", "OSC 3", "PWM\n", "WIDTH" },
        { "osc4", "OSC 4", "NOISE", "LO-FI" },
    };
    for (auto* language : { "en", "ja" })
    {
        guitest::useLanguage (*processor, language);
        for (auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.page) + " " + language);
            auto p = page (c.page).make (processor.get(), nullptr);
            EXPECT_NE (findLabel (*p, c.title), nullptr);
            if (juce::String (language) == "en" || juce::String (c.page) == "osc4")
            {
                EXPECT_NE (findLabel (*p, c.levelCaption), nullptr);
                EXPECT_NE (findLabel (*p, c.widthCaption), nullptr);
            }
            if (juce::String (c.page) == "osc4")
            {
                EXPECT_EQ (findLabel (*p, "PWM\n"), nullptr);
                EXPECT_EQ (findLabel (*p, TRANS ("WIDTH")), nullptr);
            }
        }
    }
    guitest::useLanguage (*processor, "en");
}

// Guards against the wave box and the TRI knob under it being crossed: the
// box writes the second waveform, the knob the TRI level.
TEST (OscillatorPage, WaveBoxAndTriKnobWriteTheirOwnParameters)
{
    auto processor = guitest::makeProcessor();
    auto p = page ("osc3").make (processor.get(), nullptr);
    auto* box = guitest::findChild<juce::ComboBox> (*p);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getNumItems(), 62);
    box->setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (132), 4.0f);
    EXPECT_EQ (box->getText(), dynamic_cast<juce::AudioParameterChoice*> (processor->getParameters()[132])->choices[4]);

    for (int b = 0; b < p->getNumBindings(); ++b)
        if (p->getBinding (b).parameterIndex == 22)
            if (auto* knob = dynamic_cast<juce::Slider*> (p->getBinding (b).control))
            {
                knob->setValue (6.3, juce::sendNotificationSync);
                EXPECT_NEAR (processor->getParameterPlainValue (22), 6.3f, 1e-4f);
                // The knob sits right under the box.
                EXPECT_EQ (knob->getX() + knob->getWidth() / 2, box->getX() + box->getWidth() / 2);
            }
}
