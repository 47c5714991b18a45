// The selector's scans: status texts, keeping or replacing the list,
// re-selection after a rescan and when Connect is enabled.
#include "WiFiTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using kdjuce::KdWiFiSelector;
using wifitest::FakeNetworkManager;
using wifitest::names;

namespace
{
struct WiFiSelectorScan : ::testing::Test
{
    FakeNetworkManager nm;

    std::unique_ptr<KdWiFiSelector> open(KdWiFiSelector::Timings t = wifitest::fastTimings())
    {
        return std::make_unique<KdWiFiSelector>(nullptr, t);
    }

    // Clicks a row as the user does, through the list box.
    static void choose(KdWiFiSelector& s, int row) { wifitest::choose(s, row); }
};
} // namespace

TEST_F(WiFiSelectorScan, ConstructionScansOnceThroughSudo)
{
    // Fault: A first scan missing, doubled or run without sudo.
    nm.list("Home:80:WPA2:yes\nCafe:40::no\n:60:WPA2:no\n");
    auto s = open();

    // Guards a scan that skips the rescan, runs without sudo or lists twice.
    const auto calls = nm.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].joinIntoString(" "), "sudo -n nmcli device wifi rescan");
    EXPECT_EQ(calls[1].joinIntoString(" "), "sudo -n nmcli -t -f SSID,SIGNAL,SECURITY,ACTIVE device wifi list");

    EXPECT_EQ(names(*s), juce::StringArray({ "Home", "Cafe" }));
    EXPECT_EQ(s->getStatusText(), "2 networks found");
    EXPECT_EQ(s->getSelectedRow(), -1);
    EXPECT_FALSE(s->getConnectButton().isEnabled());
    EXPECT_EQ(s->getNetworkList().getModel(), s.get());
    EXPECT_EQ(s->getNetworkList().getName(), "WiFiListBox");
    EXPECT_EQ(s->getWidth(), 568);
    EXPECT_EQ(s->getHeight(), 320);
}

TEST_F(WiFiSelectorScan, FailuresKeepTheListAndShowTheirStatus)
{
    // Fault: A failed scan that wipes the list or hides the failure.
    nm.list("Home:80:WPA2:yes\nCafe:40::no\n");

    std::unique_ptr<KdWiFiSelector> s;
    auto shortListTimeOut = [&s] {
        auto t = wifitest::fastTimings();
        t.listTimeoutMs = 200;
        s->setTimings(t);
    };
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* status;
    };
    const Case cases[] = {
        // Guards an error text on standard error taken for a network, and an ignored exit code.
        { "list fails", [&] { nm.script("list", "", 8, "Error: NetworkManager is not running.\n"); },
          "Failed to list WiFi networks" },
        // Guards a failing command whose standard output still looks like a list.
        { "list fails with output", [&] { nm.script("list", "Ghost:99::no\n", 1); }, "Failed to list WiFi networks" },
        // Guards an empty scan wiping the list.
        { "nothing found", [&] { nm.list("  \n"); }, "No networks found" },
        // Guards a hanging list command freezing the message thread.
        { "list hangs", [&] { nm.hang("list"); shortListTimeOut(); }, "Failed to list WiFi networks" },
        // Guards a machine without sudo: only the first command is tried.
        { "no sudo", [&] { nm.removeSudo(); }, "Failed to rescan WiFi" },
    };

    s = open();
    choose(*s, 1);
    ASSERT_EQ(s->getSelectedRow(), 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = nm.calls().size();
        c.arrange();
        const auto start = juce::Time::getMillisecondCounter();
        s->scanNetworks();
        EXPECT_LT(juce::Time::getMillisecondCounter() - start, 3000u);
        EXPECT_EQ(s->getStatusText(), c.status);
        EXPECT_EQ(names(*s), juce::StringArray({ "Home", "Cafe" }));
        EXPECT_EQ(s->getSelectedRow(), 1);
        EXPECT_TRUE(s->getConnectButton().isEnabled());
        if (juce::String(c.what) == "no sudo")
        {
            EXPECT_EQ(nm.calls().size(), before);
        }
    }
}

TEST_F(WiFiSelectorScan, RefusedRescanStillLists)
{
    // Guards treating nmcli's refusal of a too-early rescan as a failed scan.
    nm.script("rescan", "", 1, "Error: Scanning not allowed immediately following previous scan.\n");
    nm.list("Home:80:WPA2:no\n");
    auto s = open();
    EXPECT_EQ(s->getStatusText(), "1 networks found");
    EXPECT_EQ(names(*s), juce::StringArray({ "Home" }));
}

TEST_F(WiFiSelectorScan, TextOnStandardErrorIsNeverANetwork)
{
    // Guards merged streams: this message has four colon-separated fields and would become a network.
    nm.script("list", "Home:80:WPA2:no\n", 0,
              "Error: Could not create NMClient object: Could not connect: No such file or directory.\n");
    auto s = open();
    EXPECT_EQ(names(*s), juce::StringArray({ "Home" }));
    EXPECT_EQ(s->getStatusText(), "1 networks found");
}

TEST_F(WiFiSelectorScan, NoUsableLineEmptiesTheList)
{
    // Fault: A scan of only unusable lines treated as a failure.
    nm.list("Home:80:WPA2:no\n");
    auto s = open();
    choose(*s, 0);

    // Guards the count when every line is skipped: the scan did succeed.
    nm.list(":80:WPA2:no\nbroken\n");
    s->scanNetworks();
    EXPECT_EQ(s->getStatusText(), "0 networks found");
    EXPECT_TRUE(s->getNetworks().empty());
    EXPECT_EQ(s->getSelectedRow(), -1);
    EXPECT_FALSE(s->getConnectButton().isEnabled());
}

TEST_F(WiFiSelectorScan, RescanFindsTheChosenNetworkAgainByExactName)
{
    // Fault: A selection that follows the row index instead of the network.
    nm.list("Bravo:50:WPA2:no\nCharlie:50:WPA2:no\n");
    auto s = open();
    choose(*s, 1);
    ASSERT_EQ(s->getNetworks()[1].ssid, "Charlie");

    // Guards keeping the row index instead of the network: Charlie moved down two rows.
    nm.list("Charlie:50:WPA2:no\nAlpha:50::no\ncharlie:50::no\nBravo:50:WPA2:no\n");
    s->scanNetworks();
    EXPECT_EQ(names(*s), juce::StringArray({ "Alpha", "Bravo", "Charlie", "charlie" }));
    EXPECT_EQ(s->getSelectedRow(), 2);
    EXPECT_TRUE(s->getNetworkList().isRowSelected(2));
    EXPECT_TRUE(s->getConnectButton().isEnabled());

    // Guards a stale selection when the chosen network is gone.
    nm.list("Alpha:50::no\nBravo:50:WPA2:no\n");
    s->scanNetworks();
    EXPECT_EQ(s->getSelectedRow(), -1);
    EXPECT_EQ(s->getNetworkList().getNumSelectedRows(), 0);
    EXPECT_FALSE(s->getConnectButton().isEnabled());

    // The name is still remembered: when it comes back it is chosen again.
    nm.list("Charlie:50:WPA2:no\nAlpha:50::no\n");
    s->scanNetworks();
    EXPECT_EQ(s->getSelectedRow(), 1);
}

TEST_F(WiFiSelectorScan, ChoosingARowEnablesConnect)
{
    // Fault: Connect enabled or acting with nothing chosen.
    nm.list("Home:80:WPA2:no\nCafe:40::no\n");
    auto s = open();

    // Guards clicks past the end of the list choosing nothing valid.
    choose(*s, 2);
    choose(*s, -1);
    EXPECT_EQ(s->getSelectedRow(), -1);
    EXPECT_FALSE(s->getConnectButton().isEnabled());

    choose(*s, 0);
    EXPECT_EQ(s->getSelectedRow(), 0);
    EXPECT_TRUE(s->getConnectButton().isEnabled());

    // Guards Connect doing something with nothing chosen.
    auto t = wifitest::fastTimings();
    auto fresh = open(t);
    const auto before = nm.calls().size();
    fresh->getConnectButton().setEnabled(true);
    fresh->buttonClicked(&fresh->getConnectButton());
    EXPECT_EQ(nm.calls().size(), before);
    EXPECT_EQ(fresh->getPasswordOverlay(), nullptr);
    EXPECT_EQ(fresh->getConnectingOverlay(), nullptr);
}

TEST_F(WiFiSelectorScan, TimerRescans)
{
    // Fault: A list that is never refreshed.
    nm.list("Home:80:WPA2:no\n");
    auto t = wifitest::fastTimings();
    t.scanPeriodMs = 50;
    auto s = open(t);

    // Guards a timer that never fires a scan.
    EXPECT_TRUE(widgettest::pumpUntil([&] { return nm.count("-t -f") >= 3; }, 5000));
}

TEST_F(WiFiSelectorScan, SlowScansDoNotFollowEachOtherAtOnce)
{
    // Fault: Slow scans chained back to back, freezing the interface.
    nm.list("Home:80:WPA2:no\n");
    auto t = wifitest::fastTimings();
    t.scanPeriodMs = 50;
    auto s = open(t);

    // Guards the message thread doing nothing but scan once a scan takes longer
    // than the period (JUCE re-posts a timer message that waits over 300 ms).
    // A helper ends the slowness after a while, so a regression fails, not hangs.
    nm.delay("list", 0.4);
    juce::WaitableEvent finished;
    std::thread unblock([&] {
        if (! finished.wait(8000))
            nm.folder.getChildFile("list.delay").deleteFile();
    });
    const auto start = juce::Time::getMillisecondCounter();
    widgettest::pumpUntil([] { return false; }, 1000);
    const auto pumped = juce::Time::getMillisecondCounter() - start;
    finished.signal();
    unblock.join();
    EXPECT_LT(pumped, 6000u);
    EXPECT_GE(nm.count("-t -f"), 2u);
}

TEST_F(WiFiSelectorScan, CloseButtonOnlyWithACallback)
{
    // Fault: A close button that closes nothing, or a selector left in its parent.
    nm.list("Home:80:WPA2:no\n");
    int closed = 0;
    {
        // Guards a close button that cannot close anything.
        KdWiFiSelector without(nullptr, wifitest::fastTimings());
        EXPECT_FALSE(without.getCloseButton().isVisible());
    }
    auto s = std::make_unique<KdWiFiSelector>([&closed] { ++closed; }, wifitest::fastTimings());
    EXPECT_TRUE(s->getCloseButton().isVisible());
    s->buttonClicked(&s->getCloseButton());
    EXPECT_EQ(closed, 1);

    // Guards a selector without a callback that stays in its parent when closed.
    juce::Component parent;
    auto* self = new KdWiFiSelector(nullptr, wifitest::fastTimings());
    parent.addAndMakeVisible(self);
    juce::Component::SafePointer<KdWiFiSelector> watch(self);
    self->buttonClicked(&self->getCloseButton());
    EXPECT_EQ(watch.getComponent(), nullptr);
    EXPECT_EQ(parent.getNumChildComponents(), 0);
}
