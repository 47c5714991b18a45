// Reading and ordering nmcli's terse network list.
#include "addons/widgets/KdWiFiNetwork.h"

#include <gtest/gtest.h>

using kdjuce::KdWiFiNetwork;
using kdjuce::KdWiFiScan;

namespace
{
struct Row
{
    const char* ssid;
    int signal;
    bool secured;
    bool connected;
};

std::vector<KdWiFiNetwork> parseAndSort(const juce::String& output)
{
    auto networks = KdWiFiScan::parse(output);
    KdWiFiScan::sort(networks);
    return networks;
}

void expectRows(const std::vector<KdWiFiNetwork>& networks, const std::vector<Row>& rows, const juce::String& output)
{
    ASSERT_EQ(networks.size(), rows.size()) << output;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(output + " row " + juce::String((int) i));
        EXPECT_EQ(networks[i].ssid, juce::String::fromUTF8(rows[i].ssid));
        EXPECT_EQ(networks[i].signalStrength, rows[i].signal);
        EXPECT_EQ(networks[i].isSecured, rows[i].secured);
        EXPECT_EQ(networks[i].isConnected, rows[i].connected);
    }
}
} // namespace

TEST(WiFiScanParse, TableOfListOutputs)
{
    // Fault: Misread or misordered networks from nmcli's terse list.
    struct Case
    {
        const char* output;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        // Guards the basic reading and the connected-first order; a hidden network (no name) is skipped.
        { "Home:80:WPA2:yes\nCafe:40::no\n:60:WPA2:no", { { "Home", 80, true, true }, { "Cafe", 40, false, false } } },
        // Guards names with colons: nmcli escapes them, and they must not shift the other fields.
        { "Cafe\\:Guest:70:WPA1 WPA2:no", { { "Cafe:Guest", 70, true, false } } },
        // Guards an escaped backslash next to a field separator.
        { "back\\\\:55:--:no", { { "back\\", 55, false, false } } },
        // Guards "--" and empty security both meaning open, and spaces kept in names.
        { "My Net:90:--:no\nOther:10::no", { { "My Net", 90, false, false }, { "Other", 10, false, false } } },
        // Guards lines that are too short or carry extra fields.
        { "short:50:WPA2\nextra:20:WPA2:no:more:fields", { { "extra", 20, true, false } } },
        // Guards a signal that is not a number (read as 0) and only "yes" meaning connected.
        { "odd:n/a:WEP:YES", { { "odd", 0, true, false } } },
        // Guards CR LF and CR line ends.
        { "b:1::no\r\na:2::no\rc:3::no", { { "a", 2, false, false }, { "b", 1, false, false }, { "c", 3, false, false } } },
        // Guards duplicates (one name from several access points): every line stays a row.
        { "Dup:30:WPA2:no\nDup:90:WPA2:yes\nDup:50:WPA2:no",
          { { "Dup", 90, true, true }, { "Dup", 30, true, false }, { "Dup", 50, true, false } } },
        // Guards the name order: case does not matter, connected still first.
        { "beta:1::no\nAlpha:1::no\nzed:1::yes\nALPHA2:1::no\n\xc3\xa9t\xc3\xa9:1::no",
          { { "zed", 1, false, true }, { "Alpha", 1, false, false }, { "ALPHA2", 1, false, false }, { "beta", 1, false, false },
            { "\xc3\xa9t\xc3\xa9", 1, false, false } } },
        // Guards output with no usable line at all.
        { ":50:WPA2:no\n\n", {} },
    };

    for (const auto& c : cases)
        expectRows(parseAndSort(juce::String::fromUTF8(c.output)), c.rows, juce::String::fromUTF8(c.output));
}

TEST(WiFiScanParse, SignalLevelsAtTheirEdges)
{
    // Guards an off-by-one at each bar threshold.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 0, 0 }, { 32, 0 }, { 33, 1 }, { 65, 1 }, { 66, 2 },
                                          { 89, 2 }, { 90, 3 }, { 100, 3 } };
    for (const auto& [signal, level] : cases)
        EXPECT_EQ(KdWiFiScan::signalLevel(signal), level) << signal;
}

TEST(WiFiScanParse, FindsTheFirstExactName)
{
    // Guards re-selection by a name that differs only in case, or by a prefix.
    const auto networks = KdWiFiScan::parse("home:1::no\nHome:2::no\nHome:3::no\nHomeX:4::no");
    EXPECT_EQ(KdWiFiScan::indexOf(networks, "Home"), 1);
    EXPECT_EQ(KdWiFiScan::indexOf(networks, "Hom"), -1);
    EXPECT_EQ(KdWiFiScan::indexOf(networks, ""), -1);
}
