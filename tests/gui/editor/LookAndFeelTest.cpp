#include "../GuiFixture.h"

#include "gui/editor/ZalLookAndFeelBpm.h"
#include "gui/editor/ZalLookAndFeelHz.h"
#include "gui/editor/ZalLookAndFeelSec.h"

#include <limits>

using namespace guitest;

namespace
{
struct TextCase
{
    double value;
    const char* expected;
};

// A knob with a plain two-decimal text of its own, so "own text" is visible.
juce::String knobText (ZalLookAndFeel& lf, double value, double min = 0.0, double max = 30000.0)
{
    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    slider.setRange (min, max, 0.0);
    slider.setNumDecimalPlacesToDisplay (2);
    slider.setValue (value, juce::dontSendNotification);
    return lf.getSliderValueText (slider);
}
} // namespace

// Guards against the kilohertz steps switching at the wrong value or losing
// the knob's own text below them.
TEST (LookAndFeelText, HzEdges)
{
    ZalLookAndFeelHz lf;
    for (const auto& c : { TextCase { 10000.0, "10.0kHz" }, TextCase { 12345.0, "12.3kHz" }, TextCase { 1000.0, "1000.00Hz" },
                           TextCase { 1000.5, "1.00kHz" }, TextCase { 9999.0, "10.00kHz" }, TextCase { 440.0, "440.00Hz" },
                           TextCase { 0.0, "0.00Hz" } })
        EXPECT_EQ (knobText (lf, c.value), c.expected) << c.value;
}

// Guards against milliseconds being rounded up to a whole second, or the
// second steps switching at the wrong value.
TEST (LookAndFeelText, SecEdges)
{
    ZalLookAndFeelSec lf;
    for (const auto& c : { TextCase { 0.9999, "999ms" }, TextCase { 0.25, "250ms" }, TextCase { 0.0, "0ms" },
                           TextCase { 1.0, "1.00s" }, TextCase { 2.5, "2.50s" }, TextCase { 9.999, "10.00s" },
                           TextCase { 12.34, "12.3s" }, TextCase { 100.0, "100.00s" }, TextCase { 250.0, "250.00s" } })
        EXPECT_EQ (knobText (lf, c.value, 0.0, 1000.0), c.expected) << c.value;
}

// Guards against a value outside the table reading past its 23 names (a
// slider given a wider range, or NaN).
TEST (LookAndFeelText, BpmNamesAndClamp)
{
    ZalLookAndFeelBpm lf;
    for (const auto& c : { TextCase { 8.0, "1/4" }, TextCase { 22.9, "1/128" }, TextCase { 0.0, "4/1" },
                           TextCase { 0.99, "4/1" }, TextCase { 4.0, "1/2." }, TextCase { 7.0, "1/2T" } })
        EXPECT_EQ (knobText (lf, c.value, 0.0, 22.99), c.expected) << c.value;

    EXPECT_EQ (ZalLookAndFeelBpm::textFor (23.0), "1/128");
    EXPECT_EQ (ZalLookAndFeelBpm::textFor (1000.0), "1/128");
    EXPECT_EQ (ZalLookAndFeelBpm::textFor (-1.0), "4/1");
    EXPECT_EQ (ZalLookAndFeelBpm::textFor (std::numeric_limits<double>::quiet_NaN()), "4/1");
    EXPECT_EQ (knobText (lf, 40.0, -5.0, 40.0), "1/128");
    EXPECT_EQ (knobText (lf, -5.0, -5.0, 40.0), "4/1");
}

// Guards against button, menu and tab fonts or tab widths drifting from the
// sizes the views are laid out for.
TEST (LookAndFeelText, FontsAndTabWidths)
{
    ZalLookAndFeel lf;
    juce::TextButton button;
    for (const auto& c : { std::pair { 30, 16.0f }, std::pair { 20, 12.0f }, std::pair { 40, 28.0f }, std::pair { 60, 28.0f } })
        EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, c.first).getHeight(), c.second) << c.first;
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 30.0f);
    EXPECT_EQ (lf.getDefaultScrollbarWidth(), 24);
    EXPECT_FLOAT_EQ (ZalLookAndFeel::tabTextHeight (30), 20.0f);
    EXPECT_FLOAT_EQ (ZalLookAndFeel::tabTextHeight (12), 10.0f);

    juce::TabbedComponent tabs (juce::TabbedButtonBar::TabsAtBottom);
    tabs.setLookAndFeel (&lf);
    for (int i = 0; i < 5; ++i)
        tabs.addTab ("T" + juce::String (i), juce::Colours::grey, nullptr, false);
    tabs.setSize (600, 200);
    auto& bar = tabs.getTabbedButtonBar();
    ASSERT_EQ (bar.getWidth(), 600);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (lf.getTabButtonBestWidth (*bar.getTabButton (i), 30), 120);
    tabs.setLookAndFeel (nullptr);
}
