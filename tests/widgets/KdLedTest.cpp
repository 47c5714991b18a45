#include "WidgetTestSupport.h"

#include "addons/widgets/KdLed.h"

#include <ZalMeterImages.h>

#include <gtest/gtest.h>

#include <limits>

using kdjuce::KdLed;

namespace
{
// A strip whose frames are solid, distinct colours (frame f has red = 10 + f),
// so a rendered LED tells which frame it drew.
juce::Image makeStrip(int frames, int frameHeight = 2, int width = 4)
{
    juce::Image strip(juce::Image::ARGB, width, frames * frameHeight, true);
    juce::Graphics g(strip);
    for (int f = 0; f < frames; ++f)
    {
        g.setColour(juce::Colour((juce::uint8) (10 + f), 200, 50));
        g.fillRect(0, f * frameHeight, width, frameHeight);
    }
    return strip;
}

int renderedFrame(KdLed& led)
{
    const auto image = widgettest::render(led);
    return image.getPixelAt(led.getWidth() / 2, led.getHeight() / 2).getRed() - 10;
}

// Counts repaint requests as they are made (a component with a cached image
// passes every repaint to it), independent of when the window paints.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { ++repaints; return false; }
    bool invalidate(const juce::Rectangle<int>&) override { ++repaints; return false; }
    void releaseResources() override {}
    int repaints = 0;
};
} // namespace

TEST(KdLed, PaintsTheFrameForEachValue)
{
    // Guards the value-to-frame rule at the edges: rounding instead of
    // truncation, no clamp above 1 or below 0, or NaN cast to an int.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { int frames; float value; int frame; };
    const Case cases[] = {
        { 101, 0.0f, 0 },
        { 101, 1.0f / 101.0f - 1.0e-4f, 0 },   // just below the first edge
        { 101, 50.0f / 101.0f - 1.0e-4f, 49 }, // just below an edge in the middle
        { 101, 0.5f, 50 },
        { 101, 100.0f / 101.0f + 1.0e-4f, 100 },
        { 101, 1.0f, 100 },
        { 101, 1.5f, 100 },
        { 101, 1.0e30f, 100 },
        { 101, -0.2f, 0 },
        { 101, nan, 0 },
        { 3, 0.0f, 0 },
        { 3, 0.5f, 1 },
        { 3, 2.0f / 3.0f - 1.0e-4f, 1 },
        { 3, 1.0f, 2 },
    };
    for (const auto& c : cases)
    {
        KdLed led(makeStrip(c.frames), c.frames);
        led.setSize(20, 10);
        led.setValue(0.25f); // the NaN case must not keep this one
        led.setValue(c.value);
        EXPECT_EQ(led.getFrameIndex(), c.frame) << c.frames << " frames, value " << c.value;
        EXPECT_EQ(renderedFrame(led), c.frame) << c.frames << " frames, value " << c.value;
    }
}

TEST(KdLed, FrameCountBelowOneIsClampedToOne)
{
    // Guards the division by the frame count when painting.
    for (int frames : { 0, -3 })
    {
        KdLed led(makeStrip(1, 6), frames);
        led.setSize(8, 8);
        EXPECT_EQ(led.getNumFrames(), 1);
        for (float v : { 0.0f, 0.7f, 1.0f })
        {
            led.setValue(v);
            EXPECT_EQ(renderedFrame(led), 0);
        }
    }
}

TEST(KdLed, NullImageDrawsNothingAndLedHasNoBackground)
{
    // Guards against painting a background or touching an invalid image.
    KdLed led(juce::Image(), 101);
    led.setSize(10, 10);
    led.setValue(0.5f);
    EXPECT_EQ(widgettest::render(led).getPixelAt(5, 5).getAlpha(), 0);
}

TEST(KdLed, RepaintsOnlyWhenTheValueChanges)
{
    // Guards the meters' 50 Hz updates from repainting unchanged LEDs,
    // NaN included (NaN != NaN must not count as a change).
    KdLed led(makeStrip(3), 3);
    led.setSize(40, 20);
    led.setVisible(true);
    auto* counter = new RepaintCounter;
    led.setCachedComponentImage(counter); // owned by the LED
    counter->repaints = 0;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step { float value; int repaints; };
    const Step steps[] = { { 0.0f, 0 }, { 0.5f, 1 }, { 0.5f, 1 }, { nan, 2 }, { nan, 2 }, { 1.0f, 3 }, { 1.0f, 3 } };
    for (const auto& step : steps)
    {
        led.setValue(step.value);
        EXPECT_EQ(counter->repaints, step.repaints) << "after " << step.value;
    }
}

TEST(KdLed, SqueezesTheFrameIntoItsBounds)
{
    // Guards the source rectangle: a 152 x 8 meter shows one whole 280 x 12
    // frame (here: left half bar, right half empty), not a crop of the strip.
    juce::Image strip(juce::Image::ARGB, 280, 1212, true);
    {
        juce::Graphics g(strip);
        g.setColour(juce::Colour(0xff00ffbc));
        g.fillRect(0, 50 * 12, 140, 12); // frame 50: bar over the left half
    }
    KdLed led(strip, 101);
    led.setSize(152, 8);
    led.setValue(0.5f);
    const auto image = widgettest::render(led);
    EXPECT_TRUE(widgettest::near(image.getPixelAt(30, 4), juce::Colour(0xff00ffbc)));
    EXPECT_TRUE(widgettest::near(image.getPixelAt(70, 4), juce::Colour(0xff00ffbc)));
    EXPECT_EQ(image.getPixelAt(82, 4).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(150, 4).getAlpha(), 0);
}

namespace
{
juce::Image meterStrip(bool bipolar)
{
    return bipolar ? juce::ImageFileFormat::loadFrom(ZalMeterImages::BipolarMeter_png, ZalMeterImages::BipolarMeter_pngSize)
                   : juce::ImageFileFormat::loadFrom(ZalMeterImages::UnipolarMeter_png, ZalMeterImages::UnipolarMeter_pngSize);
}
} // namespace

TEST(KdLed, MeterStripsShowTheLevelAsABar)
{
    // Guards the embedded meter strips and their display in a 152 x 8 meter:
    // the bar ends where the value says; writes led-meters.png (unipolar
    // above, bipolar below, one row per value).
    const juce::Colour bar(0xff00ffbc), ground(0xff202020);
    const float values[] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f };
    const int rows = (int) std::size(values);

    juce::Image sheet(juce::Image::ARGB, 152, 2 * rows * 12, true);
    juce::Graphics sheetGraphics(sheet);
    sheetGraphics.fillAll(ground);
    for (bool bipolar : { false, true })
    {
        const auto strip = meterStrip(bipolar);
        ASSERT_EQ(strip.getBounds(), juce::Rectangle<int>(0, 0, 280, 1212));
        for (int row = 0; row < rows; ++row)
        {
            KdLed led(strip, 101);
            led.setSize(152, 8);
            led.setValue(values[row]);
            juce::Image image(juce::Image::ARGB, 152, 8, true);
            {
                juce::Graphics g(image);
                g.fillAll(ground);
                led.paintEntireComponent(g, false);
            }
            sheetGraphics.drawImageAt(image, 0, ((bipolar ? rows : 0) + row) * 12);

            // Where the bar should run, in meter pixels (strip x * 152 / 280).
            const int frame = led.getFrameIndex();
            const float edge = 2.8f * (float) frame * 152.0f / 280.0f;
            const float centre = 140.0f * 152.0f / 280.0f;
            const float from = bipolar ? juce::jmin(edge, centre) : 0.0f;
            const float to = bipolar ? juce::jmax(edge, centre) : juce::jmax(edge, 1.6f);
            for (int x = 0; x < 152; ++x)
            {
                const bool onBar = (float) x > from + 2.0f && (float) x < to - 2.0f;
                const bool offBar = (float) x < from - 2.0f || (float) x > to + 2.0f;
                if (onBar || offBar)
                {
                    EXPECT_TRUE(widgettest::near(image.getPixelAt(x, 4), onBar ? bar : ground, 4))
                        << (bipolar ? "bipolar " : "unipolar ") << values[row] << " x " << x;
                }
            }
        }
    }
    widgettest::savePng(sheet, "led-meters");
}
