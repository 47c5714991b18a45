// The text that describes how a connection attempt ended.
#include "addons/widgets/KdWiFiCommands.h"

#include <gtest/gtest.h>

using kdjuce::KdWiFiCommands;
using Outcome = kdjuce::KdWiFiCommands::Outcome;

TEST(WiFiConnectOutcome, TextForEachOutcome)
{
    // Guards the order of the checks and the cut of unknown output at 50 characters.
    const juce::String longOutput = juce::String::repeatedString("x", 60);
    const struct
    {
        Outcome outcome;
        juce::String output;
        juce::String text;
    } cases[] = {
        { Outcome::succeeded, "anything", "Successfully connected to: My Net" },
        { Outcome::couldNotStart, {}, "Failed to start connection process" },
        { Outcome::timedOut, {}, "Connection timeout" },
        { Outcome::failed, "Error: 802.1X supplicant failed", "Authentication failed - incorrect password" },
        { Outcome::failed, "Error: Connection activation failed: supplicant failed",
          "Authentication failed - incorrect password" },
        { Outcome::failed, "Error: No network with SSID 'My Net' found.", "Network not found: My Net" },
        { Outcome::failed, "Error: Connection activation failed: (7) Secrets were required", "Connection activation failed" },
        { Outcome::failed, longOutput, "Connection failed: " + longOutput.substring(0, 50) },
        { Outcome::failed, {}, "Connection failed: " },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KdWiFiCommands::describe(c.outcome, "My Net", c.output), c.text) << c.output;
}

TEST(WiFiConnectOutcome, PasswordAnswerOnlyWithAPassword)
{
    // Guards an empty password sent as an empty answer (nmcli would take it for the password).
    EXPECT_EQ(KdWiFiCommands::connectAnswers("Open", {}), "Open\n");
    EXPECT_EQ(KdWiFiCommands::connectAnswers("Sec", "pw"), "Sec\npw\n");
}
