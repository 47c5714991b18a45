// The connecting overlay's two states and spinner, and both overlays' layout.
#include "WiFiTestSupport.h"

#include "addons/widgets/ConnectingOverlay.h"
#include "addons/widgets/PasswordInputOverlay.h"

#include <gtest/gtest.h>

using kdjuce::ConnectingOverlay;
using kdjuce::KdWiFiSelector;
using kdjuce::PasswordInputOverlay;

TEST(WiFiOverlays, SpinnerSequenceAndFailedState)
{
    // Fault: A spinner out of order, or one that overwrites a failure.
    wifitest::FakeNetworkManager nm;
    KdWiFiSelector selector(nullptr, wifitest::fastTimings());
    ConnectingOverlay overlay(&selector);
    EXPECT_EQ(overlay.getLine(), "Connecting...");
    EXPECT_TRUE(overlay.isTimerRunning());

    // Guards the name line, the order of the spinner characters and its wrap-around.
    overlay.showConnecting("Cafe");
    EXPECT_EQ(overlay.getLine(), "Connecting to: Cafe");
    EXPECT_EQ(overlay.getActionButton().getButtonText(), "Cancel");
    const char* expected[] = { "/", "-", "\\", "|", "/", "-" };
    for (auto* c : expected)
    {
        overlay.timerCallback();
        EXPECT_EQ(overlay.getLine(), juce::String("Connecting... ") + c);
    }

    // Guards a failure that the spinner overwrites or that leaves Cancel on the button.
    overlay.showConnectionFailed();
    EXPECT_EQ(overlay.getLine(), "Connection Failed");
    EXPECT_EQ(overlay.getActionButton().getButtonText(), "OK");
    EXPECT_FALSE(overlay.isTimerRunning());
    overlay.timerCallback();
    EXPECT_EQ(overlay.getLine(), "Connection Failed");

    // Guards a second attempt that stays in the failed state.
    overlay.showConnecting("Home");
    EXPECT_FALSE(overlay.hasConnectionFailed());
    EXPECT_EQ(overlay.getLine(), "Connecting to: Home");
    EXPECT_EQ(overlay.getActionButton().getButtonText(), "Cancel");
    EXPECT_TRUE(overlay.isTimerRunning());
    EXPECT_EQ(overlay.getTimerInterval(), 500);
}

TEST(WiFiOverlays, LayoutAtTheirWidths)
{
    // Fault: Controls misplaced when the panel is not its default size.
    wifitest::FakeNetworkManager nm;
    KdWiFiSelector selector(nullptr, wifitest::fastTimings());

    // Guards the placement of every control, Cancel left of Connect.
    for (const int w : { 568, 401 })
    {
        SCOPED_TRACE(w);
        PasswordInputOverlay password(&selector);
        password.setSize(w, 320);
        EXPECT_EQ(password.getPasswordEditor().getBounds(), juce::Rectangle<int>(16, 120, w - 32, 24));
        EXPECT_EQ(password.getConnectButton().getBounds(), juce::Rectangle<int>(w / 2 + 8, 160, 128, 24));
        EXPECT_EQ(password.getCancelButton().getBounds(), juce::Rectangle<int>(w / 2 - 136, 160, 128, 24));
        EXPECT_EQ(password.getPasswordEditor().getName(), "passwordInput");
        EXPECT_EQ(password.getPasswordEditor().getPasswordCharacter(), 0u);
        EXPECT_FALSE(password.getPasswordEditor().isScreenKeyboardEnabled());

        ConnectingOverlay connecting(&selector);
        connecting.setSize(w, 320);
        EXPECT_EQ(connecting.getActionButton().getBounds(), juce::Rectangle<int>(w / 2 - 64, 160, 128, 24));
    }

    selector.setSize(700, 400);
    EXPECT_EQ(selector.getNetworkList().getBounds(), juce::Rectangle<int>(16, 40, 668, 280));
    EXPECT_EQ(selector.getConnectButton().getBounds(), juce::Rectangle<int>(274, 336, 152, 24));
    EXPECT_EQ(selector.getCloseButton().getBounds(), juce::Rectangle<int>(660, 8, 24, 24));
}
