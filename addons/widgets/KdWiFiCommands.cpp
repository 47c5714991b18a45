/*
 * Builds the argument lists for nmcli, prepares the text sent to its standard input and words the
 * result for the user. Nothing is run here. A caller should pass the name and password through
 * isSendable before joining them with connectAnswers.
 */
#include "addons/widgets/KdWiFiCommands.h"

namespace kdjuce
{

juce::StringArray KdWiFiCommands::rescan()
{
    return { "sudo", "-n", "nmcli", "device", "wifi", "rescan" };
}

juce::StringArray KdWiFiCommands::list()
{
    // Terse mode separates the fields with colons in the order given here, so whatever parses the
    // output depends on this order.
    return { "sudo", "-n", "nmcli", "-t", "-f", "SSID,SIGNAL,SECURITY,ACTIVE", "device", "wifi", "list" };
}

juce::StringArray KdWiFiCommands::releasePreconfigured()
{
    return { "sudo", "-n", "nmcli", "connection", "down", "preconfigured" };
}

juce::StringArray KdWiFiCommands::connect()
{
    return { "sudo", "-n", "nmcli", "--ask", "device", "wifi", "connect" };
}

juce::String KdWiFiCommands::connectAnswers (const juce::String& ssid, const juce::String& password)
{
    // "Home" with "abc" gives "Home", a line break, "abc" and a line break; an empty password adds
    // no blank line.
    return ssid + "\n" + (password.isNotEmpty() ? password + "\n" : juce::String());
}

bool KdWiFiCommands::isSendable (const juce::String& answer)
{
    return ! answer.containsAnyOf ("\r\n") && ! answer.containsChar (0);
}

juce::StringArray KdWiFiCommands::checkActive()
{
    return { "sudo", "-n", "nmcli", "connection", "show", "--active" };
}

juce::String KdWiFiCommands::describe (Outcome outcome, const juce::String& ssid, const juce::String& output)
{
    switch (outcome)
    {
        case Outcome::succeeded:     return "Successfully connected to: " + ssid;
        case Outcome::couldNotStart: return "Failed to start connection process";
        case Outcome::timedOut:      return "Connection timeout";
        case Outcome::failed:        break;
    }

    // The first match wins, so the specific causes stand before the general activation failure,
    // which the same output may also contain.
    if (output.contains ("supplicant failed"))
        return "Authentication failed - incorrect password";

    if (output.contains ("No network with SSID"))
        return "Network not found: " + ssid;

    if (output.contains ("Connection activation failed"))
        return "Connection activation failed";

    // Unrecognised output is cut to its first 50 characters.
    return "Connection failed: " + output.substring (0, 50);
}

} // namespace kdjuce
