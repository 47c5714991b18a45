#include "resources/art/GuiArt.h"

#include "ArtTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using zal::art::Icon;
using zal::art::IconState;

const Icon allIcons[] = { Icon::settings, Icon::exportProgram, Icon::importProgram, Icon::write,
                          Icon::info,     Icon::upload,        Icon::keyboard };
const IconState allStates[] = { IconState::normal, IconState::over, IconState::pressed };
const char* const iconNames[] = { "settings", "export", "import", "write", "info", "upload", "keyboard" };
const char* const stateNames[] = { "normal", "over", "pressed" };

// The views' grounds: compact program row, desktop card, routing page and
// table rows (plain and selected).
const juce::Colour compactRow(0xff303030), desktopCard(0xff242424), page(0xff323e44), selectedRow(0xff00ffbf);

struct Named
{
    juce::String name;
    juce::Image image;
};

std::vector<Named> everyButtonImage()
{
    std::vector<Named> all;
    for (size_t i = 0; i < std::size(allIcons); ++i)
        for (size_t s = 0; s < std::size(allStates); ++s)
            all.push_back({ juce::String(iconNames[i]) + " " + stateNames[s], zal::art::icon(allIcons[i], allStates[s]) });
    all.push_back({ "trash", zal::art::trashIcon() });
    return all;
}

// Pixels close to the diagrams' live colour (0, 255, 188) inside `area` of
// frame `frame`.
int livePixels(const juce::Image& strip, int frame, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData d(strip, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = d.getPixelColour(x, frame * 224 + y);
            n += c.getAlpha() > 200 && c.getRed() < 40 && c.getGreen() > 215 && std::abs(c.getBlue() - 188) < 40 ? 1 : 0;
        }
    return n;
}
} // namespace

// A missing or mis-sized image would leave a button blank or drawn squashed;
// a row of the icon table pointing at the wrong data would show one icon
// twice (or one state for all three), so every image must differ from every
// other one.
TEST(GuiArtImages, EveryButtonImageLoadsAt128WithTransparencyAndIsDistinct)
{
    const auto all = everyButtonImage();
    ASSERT_EQ(all.size(), 22u);
    for (const auto& [name, image] : all)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), 128);
        EXPECT_EQ(image.getHeight(), 128);
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "the corners must let the view show through";
        EXPECT_GT(zaltest::opaquePixels(image, image.getBounds()), 128 * 128 / 5);
    }
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b)
            EXPECT_FALSE(zaltest::samePixels(all[a].image, all[b].image)) << all[a].name << " vs " << all[b].name;
}

// Each view asks for its icons when it is built: decoding them again every
// time would cost each new view the PNG decoding, and the table's trash
// button is rebuilt on every refresh.
TEST(GuiArtImages, RepeatedRequestsShareOneDecodedImage)
{
    EXPECT_EQ(zal::art::icon(Icon::info, IconState::over).getPixelData(),
              zal::art::icon(Icon::info, IconState::over).getPixelData());
    EXPECT_EQ(zal::art::trashIcon().getPixelData(), zal::art::trashIcon().getPixelData());
    EXPECT_EQ(zal::art::routingStrip().getPixelData(), zal::art::routingStrip().getPixelData());
}

// A value outside the enumerations must not read past the icon table.
TEST(GuiArtImages, UnknownIconOrStateGivesAnEmptyImage)
{
    EXPECT_FALSE(zal::art::icon(static_cast<Icon>(7), IconState::normal).isValid());
    EXPECT_FALSE(zal::art::icon(Icon::settings, static_cast<IconState>(3)).isValid());
    EXPECT_FALSE(zal::art::icon(static_cast<Icon>(-1), IconState::normal).isValid());
}

// The routing LED shows frame n for connection n: the strip must hold three
// frames in the order serial, parallel 1, parallel 2, each drawn from what
// the engine does with the two oscillator mixes:
//   serial: filter 1 feeds filter 2, mix 2 and amp 2 carry nothing;
//   parallel 1: mix 2 feeds filter 2, both filters feed filter 3, amp 2 idle;
//   parallel 2: filter 2 feeds amp 2 past filter 3.
// The areas are the diagram's layout: amp 2's box, the mix-2 wire below
// filter 1, the serial wire from filter 1 down to filter 2, filter 2's
// wire into amp 2.
TEST(GuiArtImages, RoutingStripShowsTheThreeConnectionsInChoiceOrder)
{
    const auto strip = zal::art::routingStrip();
    ASSERT_TRUE(strip.isValid());
    ASSERT_EQ(strip.getWidth(), 704);
    ASSERT_EQ(strip.getHeight(), 672);

    const juce::Rectangle<int> amp2Box(512, 136, 92, 60), mix2Wire(110, 160, 110, 12),
        serialDrop(234, 96, 12, 40), filter2ToAmp2(360, 160, 130, 12);
    struct Expected
    {
        const char* name;
        bool amp2, mix2, drop, f2ToAmp2;
    };
    const Expected frames[] = { { "serial", false, false, true, false },
                                { "parallel 1", false, true, false, false },
                                { "parallel 2", true, true, false, true } };
    for (int f = 0; f < 3; ++f)
    {
        SCOPED_TRACE(frames[f].name);
        EXPECT_GT(zaltest::opaquePixels(strip, { 0, f * 224, 704, 224 }), 704 * 224 / 10);
        EXPECT_EQ(livePixels(strip, f, amp2Box) > 100, frames[f].amp2);
        EXPECT_EQ(livePixels(strip, f, mix2Wire) > 100, frames[f].mix2);
        EXPECT_EQ(livePixels(strip, f, serialDrop) > 50, frames[f].drop);
        EXPECT_EQ(livePixels(strip, f, filter2ToAmp2) > 100, frames[f].f2ToAmp2);
    }
}

// Draws every image at full size and at the size the views draw it, on the
// views' own colours, the way juce::ImageButton and the LED scale them, into
// <build>/art-images/ContactSheet.png; checks that each icon's white glyph
// survives the scaling to 24 pixels.
TEST(GuiArtImages, ContactSheetAtFullAndDrawnSizes)
{
    const auto buttons = everyButtonImage();
    juce::Image sheet(juce::Image::ARGB, 1216, 1500, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff101010));
    g.setFont(juce::Font(zal::art::defaultTypeface()).withHeight(14.0f));

    // Each image at 64, at 24 on the compact program row and at 40 on the
    // desktop card (the trash on a table row and on a selected row).
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const bool trash = buttons[i].name == "trash";
        const int x = 8 + (int) (i % 8) * 150, y = 8 + (int) (i / 8) * 110;
        g.setColour(trash ? page : compactRow);
        g.fillRect(x, y, 144, 104);
        g.drawImage(buttons[i].image, juce::Rectangle<float>((float) x + 4, (float) y + 4, 64, 64));
        g.drawImage(buttons[i].image, juce::Rectangle<float>((float) x + 76, (float) y + 4, 24, 24));
        g.setColour(trash ? selectedRow : desktopCard);
        g.fillRect(x + 76, y + 34, 48, 48);
        g.drawImage(buttons[i].image, juce::Rectangle<float>((float) x + 80, (float) y + 38, 40, 40));
        g.setColour(juce::Colours::white);
        g.drawText(buttons[i].name, x + 4, y + 78, 70, 24, juce::Justification::centredLeft);
    }

    // Full size.
    const int fullTop = 8 + 3 * 110;
    for (size_t i = 0; i < buttons.size(); ++i)
        g.drawImageAt(buttons[i].image, 8 + (int) (i % 8) * 150, fullTop + (int) (i / 8) * 136);

    // The routing frames at full size and as the routing page's LED draws
    // them (352 x 112), on the page colour.
    const auto strip = zal::art::routingStrip();
    const int stripTop = fullTop + 3 * 136;
    g.setColour(page);
    g.fillRect(0, stripTop, sheet.getWidth(), sheet.getHeight() - stripTop);
    for (int f = 0; f < 3; ++f)
    {
        const auto frame = strip.getClippedImage({ 0, f * 224, 704, 224 });
        g.drawImageAt(frame, 8, stripTop + 8 + f * 236);
        g.drawImage(frame, juce::Rectangle<float>(740.0f, (float) (stripTop + 8 + f * 236), 352.0f, 112.0f));
    }
    const auto file = zaltest::saveArtPng(sheet, "ContactSheet");
    EXPECT_TRUE(file.existsAsFile());

    for (const auto& [name, image] : buttons)
    {
        if (name == "trash")
            continue;
        juce::Image small(juce::Image::ARGB, 24, 24, true);
        {
            juce::Graphics sg(small);
            sg.fillAll(compactRow);
            sg.drawImage(image, juce::Rectangle<float>(0, 0, 24, 24));
        }
        int light = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                light += small.getPixelAt(x, y).getPerceivedBrightness() > 0.7f ? 1 : 0;
        EXPECT_GE(light, 30) << name << ": the glyph fades out at 24 pixels";
    }
}
