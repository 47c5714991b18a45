/*
 * Turns nmcli's terse text into a list of networks and answers questions about it, keeping no
 * state of its own. Text goes through parse, which splits each line and fills one record per
 * usable line in the order given. Ordering is a separate step for the caller, and an index from
 * indexOf holds only until the list is sorted or replaced.
 */
#include "addons/widgets/KdWiFiNetwork.h"

#include <algorithm>
#include <utility>

namespace kdjuce
{

juce::StringArray KdWiFiScan::splitFields (const juce::String& line)
{
    juce::StringArray fields;
    juce::String field;

    for (auto p = line.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // A backslash takes the next character literally, so "a\:b:70::yes" gives "a:b", "70", ""
        // and "yes". One that ends the line has nothing to escape and is kept.
        if (c == '\\' && ! p.isEmpty())
            field += juce::String::charToString (p.getAndAdvance());
        else if (c == ':')
            fields.add (std::exchange (field, {}));
        else
            field += juce::String::charToString (c);
    }

    fields.add (field);
    return fields;
}

std::vector<KdWiFiNetwork> KdWiFiScan::parse (const juce::String& listOutput)
{
    std::vector<KdWiFiNetwork> networks;
    juce::StringArray lines;
    lines.addLines (listOutput);

    for (const auto& line : lines)
    {
        const auto fields = splitFields (line);

        if (fields.size() < 4 || fields[0].isEmpty())
            continue;

        KdWiFiNetwork network;
        network.ssid = fields[0];
        network.signalStrength = fields[1].trim().getIntValue();
        network.isSecured = fields[2].isNotEmpty() && fields[2] != "--";
        network.isConnected = fields[3] == "yes";
        networks.push_back (network);
    }

    return networks;
}

void KdWiFiScan::sort (std::vector<KdWiFiNetwork>& networks)
{
    // Names that differ only in case compare equal and keep their scan order.
    std::stable_sort (networks.begin(), networks.end(), [] (const KdWiFiNetwork& a, const KdWiFiNetwork& b)
    {
        if (a.isConnected != b.isConnected)
            return a.isConnected;

        return a.ssid.toUpperCase().compare (b.ssid.toUpperCase()) < 0;
    });
}

int KdWiFiScan::signalLevel (int signalStrength)
{
    if (signalStrength >= 90) return 3;
    if (signalStrength >= 66) return 2;
    if (signalStrength >= 33) return 1;
    return 0;
}

int KdWiFiScan::indexOf (const std::vector<KdWiFiNetwork>& networks, const juce::String& ssid)
{
    for (size_t i = 0; i < networks.size(); ++i)
        if (networks[i].ssid == ssid)
            return (int) i;

    return -1;
}

} // namespace kdjuce
