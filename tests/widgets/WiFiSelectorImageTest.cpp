// What the selector and its overlays look like: rendered to PNGs under
// <build>/widget-images and probed at the colours and places rows are drawn.
#include "WiFiTestSupport.h"
#include "WidgetTestSupport.h"

#include "addons/widgets/ConnectingOverlay.h"
#include "addons/widgets/PasswordInputOverlay.h"

#include <gtest/gtest.h>

using kdjuce::KdWiFiSelector;
using widgettest::near;

namespace
{
// Connected, secured and open networks at every signal level, one name too long to fit.
constexpr auto populated = "Studio:95:WPA2:yes\n"
                           "Alpha:90::no\n"
                           "Bravo WPA:70:WPA2:no\n"
                           "Charlie:40:--:no\n"
                           "Delta:10:WPA1 WPA2:no\n"
                           "Zulu, a network whose name is far too long to fit in its row of the list, even at this width and with a few more words:33::no\n";

struct WiFiSelectorImage : ::testing::Test
{
    wifitest::FakeNetworkManager nm;
    widgettest::TestWindow window { 568, 320 };
    KdWiFiSelector* selector = nullptr;   // owned by the window

    void SetUp() override
    {
        nm.list(populated);
        selector = new KdWiFiSelector([] {}, wifitest::fastTimings());
        window.addAndMakeVisible(selector);
        wifitest::choose(*selector, 2);
        selector->getNetworkList().selectRow(2);
    }

    static int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
        return n;
    }
};

// Rows of the list in selector coordinates: the list sits at (16, 40), rows 24 high.
constexpr int listX = 16, listY = 40, rowWidth = 568 - 32, rowH = 24;
juce::Rectangle<int> rowArea(int row) { return { listX, listY + row * rowH, rowWidth, rowH }; }
} // namespace

TEST_F(WiFiSelectorImage, PopulatedList)
{
    // Fault: Rows painted with wrong colours, bars, marks or an unshortened name.
    ASSERT_EQ(wifitest::names(*selector)[0], "Studio");
    const auto image = widgettest::render(*selector);
    widgettest::savePng(image, "wifi-selector-list");

    // Guards the panel background and the alternating row colours.
    EXPECT_TRUE(near(image.getPixelAt(4, 300), juce::Colour(0xff323e44)));
    EXPECT_TRUE(near(image.getPixelAt(listX + rowWidth - 5, rowArea(0).getY() + 2), juce::Colour(0xff404040)));
    EXPECT_TRUE(near(image.getPixelAt(listX + rowWidth - 5, rowArea(1).getY() + 2), juce::Colour(0xff383838)));

    // Guards the selected row's light blue.
    const auto selected = image.getPixelAt(listX + rowWidth - 5, rowArea(2).getY() + 2);
    EXPECT_GT(selected.getBlue(), 170) << selected.toDisplayString(true);
    EXPECT_GT(selected.getRed(), 130) << selected.toDisplayString(true);

    // Guards the bars: lit (white) below the level, black above; bottoms at the row's middle + 5.
    const int levels[] = { 3, 3, 2, 1, 0, 1 };
    for (int row = 0; row < 6; ++row)
    {
        const auto area = rowArea(row);
        for (int bar = 0; bar < 3; ++bar)
        {
            const auto p = image.getPixelAt(area.getX() + rowWidth - 55 + 5 * bar, area.getY() + rowH / 2 + 4);
            const auto want = bar < levels[row] ? juce::Colours::white : juce::Colours::black;
            EXPECT_TRUE(near(p, want)) << "row " << row << " bar " << bar << " " << p.toDisplayString(true);
        }
        // Nothing of the tallest bar shows above its top.
        EXPECT_FALSE(near(image.getPixelAt(area.getX() + rowWidth - 45, area.getY() + rowH / 2 - 6),
                          juce::Colours::white));
    }

    // Guards the "P" of secured networks (rows 0, 2 and 4) and its absence on open ones.
    const bool secured[] = { true, false, true, false, true, false };
    for (int row = 0; row < 6; ++row)
    {
        const auto pArea = rowArea(row).withX(listX + rowWidth - 70).withWidth(15);
        EXPECT_EQ(countNear(image, pArea, juce::Colour(0xffffa500), 40) > 3, secured[row]) << "row " << row;
    }

    // Guards the connected network's green name and the others' white ones.
    const auto nameArea = [](int row) { return rowArea(row).withX(listX + 8).withWidth(rowWidth - 80); };
    EXPECT_GT(countNear(image, nameArea(0), juce::Colour(0xff90ee90), 30), 20);
    EXPECT_EQ(countNear(image, nameArea(1), juce::Colour(0xff90ee90), 30), 0);
    EXPECT_GT(countNear(image, nameArea(1), juce::Colours::white, 30), 10);

    // Guards a long name drawn over the signal bars instead of being shortened.
    const auto gap = rowArea(5).withX(listX + rowWidth - 72).withWidth(2);
    EXPECT_EQ(countNear(image, gap, juce::Colours::white, 60), 0);
}

TEST_F(WiFiSelectorImage, PasswordOverlay)
{
    // Fault: A password overlay that does not cover the panel or lacks its texts.
    selector->buttonClicked(&selector->getConnectButton());
    auto* overlay = selector->getPasswordOverlay();
    ASSERT_NE(overlay, nullptr);
    overlay->getPasswordEditor().setText("open sesame");
    const auto image = widgettest::render(*selector);
    widgettest::savePng(image, "wifi-password-overlay");

    // Guards the overlay's dark veil (black at alpha 0xc0 over the panel).
    EXPECT_TRUE(near(image.getPixelAt(4, 300), juce::Colour(0xff0c0f10), 3)) << image.getPixelAt(4, 300).toDisplayString(true);
    // Guards the white title and the name line.
    EXPECT_GT(countNear(image, { 16, 16, 536, 32 }, juce::Colours::white, 40), 30);
    EXPECT_GT(countNear(image, { 16, 56, 536, 24 }, juce::Colours::white, 40), 20);
    EXPECT_EQ(overlay->getNameLine(), "SSID: Bravo WPA");
}

TEST_F(WiFiSelectorImage, ConnectingOverlayInBothStates)
{
    // Fault: A connecting overlay that does not cover the panel or lacks its line.
    selector->showConnectingOverlay();
    auto* overlay = selector->getConnectingOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getLine(), "Connecting to: Bravo WPA");
    auto image = widgettest::render(*selector);
    widgettest::savePng(image, "wifi-connecting-overlay");
    EXPECT_TRUE(near(image.getPixelAt(4, 300), juce::Colour(0xff0c0f10), 3));
    EXPECT_GT(countNear(image, { 16, 16, 536, 32 }, juce::Colours::white, 40), 30);

    overlay->timerCallback();
    widgettest::savePng(widgettest::render(*selector), "wifi-connecting-overlay-spinner");

    overlay->showConnectionFailed();
    image = widgettest::render(*selector);
    widgettest::savePng(image, "wifi-connecting-overlay-failed");
    EXPECT_GT(countNear(image, { 16, 16, 536, 32 }, juce::Colours::white, 40), 30);
    selector->closeConnectingOverlay();
}
