#include "../GuiFixture.h"

#include "gui/editor/ZalFxTabbedComponent.h"
#include "gui/editor/ZalLed.h"

#include <functional>
#include <limits>

using namespace guitest;

namespace
{
// Counts the repaints a component asks for. Component::repaint tells the
// component's cached image first, synchronously: unlike counting paints in a
// window, the count does not depend on when the window system gets round to
// painting.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++repaints, true; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++repaints, true; }
    void releaseResources() override {}
    int repaints = 0;
};

juce::Colour centre (ZalLed& led)
{
    return render (led).getPixelAt (led.getWidth() / 2, led.getHeight() / 2);
}
} // namespace

// Guards against the light's brightness not following its value, or values
// outside 0..1 wrapping instead of clamping.
TEST (ZalLedTest, BrightnessFollowsTheValue)
{
    ZalLed led;
    led.setSize (20, 20);
    led.setLedColour (0xffff0000);
    const struct { float value; int red; } cases[] = { { 0.5f, 128 }, { -1.0f, 0 }, { 2.0f, 255 }, { 0.0f, 0 }, { 1.0f, 255 } };
    for (const auto& c : cases)
    {
        led.setValue (c.value);
        const auto pixel = centre (led);
        EXPECT_NEAR (pixel.getRed(), c.red, 2) << c.value;
        EXPECT_EQ (pixel.getGreen(), 0);
        EXPECT_EQ (pixel.getAlpha(), 255) << "the black disc under the colour";
    }
}

// Guards against the film-strip frame being rounded rather than truncated,
// or reading past the last frame.
TEST (ZalLedTest, StripFrames)
{
    juce::Image strip (juce::Image::RGB, 4, 30, true);
    const juce::Colour frameColours[] = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
    for (int f = 0; f < 3; ++f)
        strip.clear ({ 0, f * 10, 4, 10 }, frameColours[f]);

    ZalLed led;
    led.setSize (4, 10);
    led.setFilmStrip (&strip, 3);
    const struct { float value; int frame; } cases[] = { { 0.34f, 1 }, { 0.0f, 0 }, { 0.33f, 0 }, { 0.67f, 2 },
                                                         { 1.0f, 2 }, { 5.0f, 2 }, { -1.0f, 0 } };
    for (const auto& c : cases)
    {
        led.setValue (c.value);
        EXPECT_EQ (led.getFrameIndex(), c.frame) << c.value;
        EXPECT_TRUE (near (centre (led), frameColours[c.frame], 8)) << c.value;
    }
}

// Guards against meters repainting 50 times a second when nothing moved.
TEST (ZalLedTest, RepaintsOnlyOnChange)
{
    ZalLed led;
    led.setBounds (10, 10, 20, 20);
    led.setVisible (true);
    led.setLedColour (0xffff0000);
    auto* counter = new RepaintCounter();
    led.setCachedComponentImage (counter);

    const struct { const char* change; std::function<void()> apply; bool repaints; } cases[] = {
        { "the same value", [&] { led.setValue (0.0f); }, false },
        { "NaN, which counts as 0", [&] { led.setValue (std::numeric_limits<float>::quiet_NaN()); }, false },
        { "the same colour", [&] { led.setLedColour (0xffff0000); }, false },
        { "a new value", [&] { led.setValue (0.5f); }, true },
        { "the same value again", [&] { led.setValue (0.5f); }, false },
        { "a new colour", [&] { led.setLedColour (0xff00ff00); }, true },
    };
    for (const auto& c : cases)
    {
        const auto before = counter->repaints;
        c.apply();
        EXPECT_EQ (counter->repaints > before, c.repaints) << c.change;
    }
}

// Guards against tab indicators not reaching their tabs, or one tab's
// indicator switching another.
TEST (FxTabs, IndicatorsPerTab)
{
    ZalFxTabbedComponent tabs;
    EXPECT_EQ (tabs.getOrientation(), juce::TabbedButtonBar::TabsAtBottom);
    for (auto* name : { "EXCITER", "PHASER", "CHORUS" })
        tabs.addTab (name, juce::Colours::darkgrey, new juce::Component(), true);
    tabs.setSize (600, 300);

    auto* light = dynamic_cast<ZalFxTabbedComponent::CustomTabButton*> (tabs.getTabbedButtonBar().getTabButton (1)->getExtraComponent());
    ASSERT_NE (light, nullptr);
    EXPECT_EQ (light->getWidth(), 10);
    EXPECT_EQ (light->getHeight(), 30);

    EXPECT_FALSE (tabs.getTabIndicator (1));
    tabs.setTabIndicator (1, true);
    EXPECT_TRUE (tabs.getTabIndicator (1));
    EXPECT_FALSE (tabs.getTabIndicator (0));
    EXPECT_FALSE (tabs.getTabIndicator (2));

    // An indicator 10 x 30 lights the rectangle (2, 3, 6, 24) only.
    auto image = render (*light);
    EXPECT_TRUE (near (image.getPixelAt (5, 15), juce::Colour (0xffff0000)));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    tabs.setTabIndicator (1, false);
    EXPECT_TRUE (near (render (*light).getPixelAt (5, 15), juce::Colour (0xff8b0000)));
}
