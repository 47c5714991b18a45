#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kdjuce
{

// One network of a scan, as the network manager listed it.
struct KdWiFiNetwork
{
    juce::String ssid;
    int signalStrength = 0;   // 0 to 100 in nmcli's terms
    bool isConnected = false;
    bool isSecured = false;
};

// Reading and ordering nmcli's terse list (fields SSID, SIGNAL, SECURITY, ACTIVE).
struct KdWiFiScan
{
    // One network per usable line; lines with fewer than four fields or no
    // name (hidden networks) are skipped. Colons and backslashes escaped by
    // nmcli ("\:" and "\\") belong to the field.
    static std::vector<KdWiFiNetwork> parse (const juce::String& listOutput);

    // Splits one terse line at its unescaped colons, empty fields kept.
    static juce::StringArray splitFields (const juce::String& line);

    // Connected networks first, then by name without regard to case.
    static void sort (std::vector<KdWiFiNetwork>& networks);

    // Bars lit for a signal: 0 below 33, 1 up to 65, 2 up to 89, 3 from 90.
    static int signalLevel (int signalStrength);

    // Index of the first network with exactly this name, -1 when none.
    static int indexOf (const std::vector<KdWiFiNetwork>& networks, const juce::String& ssid);
};

} // namespace kdjuce
