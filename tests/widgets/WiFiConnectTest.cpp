// The connect flow: password entry, the attempt on its worker thread, its
// results, cancel at every step and a selector deleted mid-attempt.
#include "WiFiTestSupport.h"
#include "WidgetTestSupport.h"

#include "addons/widgets/ConnectingOverlay.h"
#include "addons/widgets/KdWiFiConnectTask.h"
#include "addons/widgets/PasswordInputOverlay.h"

#include <gtest/gtest.h>

using kdjuce::KdWiFiSelector;
using wifitest::FakeNetworkManager;
using wifitest::names;

namespace
{
constexpr auto twoNetworks = "My Home:95:WPA2:no\nOpen Cafe:50::no\n";

struct WiFiConnect : ::testing::Test
{
    FakeNetworkManager nm;
    KdWiFiSelector::Timings timings = wifitest::fastTimings();
    std::unique_ptr<KdWiFiSelector> selector;

    void SetUp() override { nm.list(twoNetworks); }

    void TearDown() override
    {
        selector.reset();
        // No attempt may outlive its test.
        EXPECT_TRUE(attemptsEnded());
    }

    KdWiFiSelector& open()
    {
        selector = std::make_unique<KdWiFiSelector>(nullptr, timings);
        return *selector;
    }

    // Chooses the network by name and clicks Connect.
    void connectTo(const juce::String& ssid)
    {
        const int row = names(*selector).indexOf(ssid);
        ASSERT_GE(row, 0) << ssid;
        wifitest::choose(*selector, row);
        selector->buttonClicked(&selector->getConnectButton());
    }

    static bool attemptsEnded(int timeoutMs = 5000)
    {
        return widgettest::pumpUntil([] { return KdWiFiSelector::ConnectTask::runningAttempts() == 0; }, timeoutMs);
    }

    bool resultArrived() { return widgettest::pumpUntil([this] { return ! selector->isConnectionRunning(); }, 5000); }

    // Shows the selector in a real window; the window gives it back (the
    // fixture owns it) before it deletes its children.
    struct Shown
    {
        widgettest::TestWindow window { 600, 400 };
        juce::Component& content;
        explicit Shown(juce::Component& c) : content(c) { window.addAndMakeVisible(c); }
        ~Shown() { window.removeChildComponent(&content); }
    };

    bool called(const juce::String& words) { return nm.count(words) > 0; }

    bool waitForCall(const juce::String& words)
    {
        return widgettest::pumpUntil([&] { return called(words); }, 5000);
    }

    void clickOverlayButton()
    {
        auto* overlay = selector->getConnectingOverlay();
        ASSERT_NE(overlay, nullptr);
        overlay->buttonClicked(&overlay->getActionButton());
    }
};
} // namespace

TEST_F(WiFiConnect, OpenNetworkConnectsAtOnceAndComesFirstAfterwards)
{
    // Fault: A successful attempt that leaves the overlay up or the list stale.
    open();
    nm.script("connect", "Device 'wlan0' successfully activated.");
    connectTo("Open Cafe");

    // Guards the connecting state: overlay with the name, Connect disabled, no password asked.
    EXPECT_EQ(selector->getPasswordOverlay(), nullptr);
    ASSERT_NE(selector->getConnectingOverlay(), nullptr);
    EXPECT_EQ(selector->getConnectingOverlay()->getLine(), "Connecting to: Open Cafe");
    EXPECT_EQ(selector->getConnectingOverlay()->getBounds(), selector->getLocalBounds());
    EXPECT_TRUE(selector->isConnectionRunning());
    EXPECT_FALSE(selector->getConnectButton().isEnabled());

    nm.list("Open Cafe:50::yes\nMy Home:95:WPA2:no\n");
    ASSERT_TRUE(resultArrived());

    // Guards success: overlay gone, rescan at once, connected row first and still chosen.
    EXPECT_EQ(selector->getConnectingOverlay(), nullptr);
    EXPECT_EQ(selector->getStatusText(), "2 networks found");
    EXPECT_EQ(selector->getLastOutcome(), "Successfully connected to: Open Cafe");
    ASSERT_EQ(names(*selector), juce::StringArray({ "Open Cafe", "My Home" }));
    EXPECT_TRUE(selector->getNetworks()[0].isConnected);
    EXPECT_EQ(selector->getSelectedRow(), 0);
    EXPECT_TRUE(selector->getConnectButton().isEnabled());

    // Guards the order of the steps and an open network getting a password part.
    juce::StringArray steps;
    for (const auto& call : nm.calls())
        steps.add(call.joinIntoString(" "));
    steps.removeRange(0, 2);   // the first scan
    EXPECT_EQ(steps, juce::StringArray({ "sudo -n nmcli connection down preconfigured",
                                         "sudo -n nmcli --ask device wifi connect > Open Cafe",
                                         "sudo -n nmcli connection show --active",
                                         "sudo -n nmcli device wifi rescan",
                                         "sudo -n nmcli -t -f SSID,SIGNAL,SECURITY,ACTIVE device wifi list" }));
    EXPECT_EQ(nm.connects()[0].size(), 6);
}

TEST_F(WiFiConnect, ReturnInThePasswordFieldConnectsWithTheTypedPassword)
{
    // Fault: Return in the password field doing nothing.
    Shown shown(open());
    auto& window = shown.window;
    connectTo("My Home");

    // Guards a secured network connecting without asking.
    auto* overlay = selector->getPasswordOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(selector->getConnectingOverlay(), nullptr);
    EXPECT_EQ(overlay->getNameLine(), "SSID: My Home");
    EXPECT_EQ(overlay->getBounds(), selector->getLocalBounds());
    EXPECT_FALSE(called("--ask device wifi connect"));
    ASSERT_TRUE(widgettest::pumpUntil([&] { return overlay->getPasswordEditor().hasKeyboardFocus(false); }));

    // Guards Return being swallowed by the field, and a password with spaces split up.
    window.typeText("pass word 1");
    window.press(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(selector->getPasswordOverlay(), nullptr);
    ASSERT_TRUE(resultArrived());

    const auto connects = nm.connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0], juce::StringArray({ "sudo -n nmcli", "--ask", "device", "wifi", "connect", "> My Home",
                                               "> pass word 1" }));
}

TEST_F(WiFiConnect, EmptyPasswordConnectsWithoutThePasswordPart)
{
    // Fault: An empty password sent as an (empty) answer.
    Shown shown(open());
    auto& window = shown.window;
    connectTo("My Home");
    auto* overlay = selector->getPasswordOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(widgettest::pumpUntil([&] { return overlay->getPasswordEditor().hasKeyboardFocus(false); }));

    // Guards an empty password answer (or a refused connect) on Return in an empty field.
    window.press(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(resultArrived());
    const auto connects = nm.connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].joinIntoString("|"), "sudo -n nmcli|--ask|device|wifi|connect|> My Home");
}

TEST_F(WiFiConnect, PasswordOverlayCancelAndLostNetwork)
{
    // Fault: Password overlay buttons acting on the wrong or a vanished network.
    timings.scanPeriodMs = 40;
    open();
    connectTo("My Home");
    auto* overlay = selector->getPasswordOverlay();
    ASSERT_NE(overlay, nullptr);

    // Guards Cancel doing more than closing the overlay.
    overlay->buttonClicked(&overlay->getCancelButton());
    EXPECT_EQ(selector->getPasswordOverlay(), nullptr);
    EXPECT_FALSE(selector->isConnectionRunning());
    EXPECT_EQ(selector->getSelectedRow(), 0);
    EXPECT_TRUE(selector->getConnectButton().isEnabled());

    // Guards rescans stopping while the password is typed, and Connect acting on a vanished network.
    selector->buttonClicked(&selector->getConnectButton());
    overlay = selector->getPasswordOverlay();
    ASSERT_NE(overlay, nullptr);
    nm.list("Open Cafe:50::no\n");
    ASSERT_TRUE(widgettest::pumpUntil([&] { return selector->getSelectedRow() == -1; }));
    overlay->getPasswordEditor().setText("secret");
    overlay->buttonClicked(&overlay->getConnectButton());
    EXPECT_EQ(selector->getPasswordOverlay(), overlay);
    EXPECT_FALSE(selector->isConnectionRunning());
    EXPECT_FALSE(called("--ask device wifi connect"));
}

TEST_F(WiFiConnect, FailuresShowConnectionFailedAndOkClosesIt)
{
    // Fault: A failed attempt shown as success or leaving the selector busy.
    auto shortConnectTimeOut = [this] {
        auto t = timings;
        t.connectTimeoutMs = 200;
        selector->setTimings(t);
    };
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* outcome;
    };
    const Case cases[] = {
        // Guards a wrong password reported as success (nmcli writes its errors on standard error).
        { "wrong secret", [&] { nm.script("connect", "", 4, "Error: Connection activation failed: (7) Secrets were required, but not provided.\n"); },
          "Connection activation failed" },
        { "not found", [&] { nm.script("connect", "", 10, "Error: No network with SSID 'Open Cafe' found.\n"); },
          "Network not found: Open Cafe" },
        // Guards a connect command that never ends keeping the overlay up for good.
        { "hang", [&] { nm.hang("connect"); shortConnectTimeOut(); }, "Connection timeout" },
        // Guards a missing sudo taken for a connected network.
        { "no sudo", [&] { nm.removeSudo(); }, "Failed to start connection process" },
    };

    open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.arrange();
        connectTo("Open Cafe");
        ASSERT_TRUE(resultArrived());

        auto* overlay = selector->getConnectingOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->getLine(), "Connection Failed");
        EXPECT_EQ(overlay->getActionButton().getButtonText(), "OK");
        EXPECT_TRUE(overlay->hasConnectionFailed());
        EXPECT_EQ(selector->getStatusText(), "2 networks found");
        EXPECT_EQ(selector->getLastOutcome(), c.outcome);
        EXPECT_TRUE(selector->getConnectButton().isEnabled());

        // Guards the spinner overwriting the failure.
        overlay->timerCallback();
        EXPECT_EQ(overlay->getLine(), "Connection Failed");

        // Guards OK doing more than closing the overlay.
        const auto callsBefore = nm.calls().size();
        clickOverlayButton();
        EXPECT_EQ(selector->getConnectingOverlay(), nullptr);
        EXPECT_EQ(selector->getStatusText(), "2 networks found");
        EXPECT_EQ(nm.calls().size(), callsBefore);
        ASSERT_TRUE(attemptsEnded());
    }
}

TEST_F(WiFiConnect, CancelAtEachStepStopsTheAttempt)
{
    // Fault: An attempt that connects or reports after the user cancelled it.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* reached;         // the call that shows the step was reached
        const char* neverAfterCancel;
    };
    const Case cases[] = {
        // Guards an attempt that goes on to connect after a cancel while the preconfigured connection is released.
        { "release", [&] { nm.hang("down"); }, "connection down", "--ask device wifi connect" },
        // ... during the pause after the release.
        { "pause", [&] { timings.afterReleaseMs = 60000; }, "connection down", "--ask device wifi connect" },
        // ... while the connect command runs: it is killed, not left to finish.
        { "connect", [&] { nm.hang("connect"); }, "--ask device wifi connect", "connection show" },
        // ... in the pause after a successful connect.
        { "after connect", [&] { timings.afterConnectMs = 60000; }, "--ask device wifi connect", "connection show" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeNetworkManager fresh;
        fresh.list(twoNetworks);
        std::swap(nm.folder, fresh.folder);
        setenv("FAKE_NM_DIR", nm.folder.getFullPathName().toRawUTF8(), 1);
        timings = wifitest::fastTimings();
        timings.releaseTimeoutMs = timings.connectTimeoutMs = timings.checkTimeoutMs = 60000;
        c.arrange();
        open();
        connectTo("Open Cafe");
        ASSERT_TRUE(waitForCall(c.reached));
        juce::Thread::sleep(50);

        clickOverlayButton();
        EXPECT_EQ(selector->getConnectingOverlay(), nullptr);
        EXPECT_FALSE(selector->isConnectionRunning());
        EXPECT_EQ(selector->getStatusText(), "Connection cancelled");
        EXPECT_TRUE(selector->getConnectButton().isEnabled());

        // The attempt ends at once (commands killed, pauses woken) and reports nothing.
        EXPECT_TRUE(attemptsEnded(3000));
        widgettest::pumpPending();
        EXPECT_EQ(selector->getStatusText(), "Connection cancelled");
        EXPECT_EQ(selector->getConnectingOverlay(), nullptr);
        EXPECT_FALSE(called(c.neverAfterCancel));
        selector.reset();
    }
}

TEST_F(WiFiConnect, NoRescansOrChoicesWhileConnecting)
{
    // Fault: Scans or row clicks interfering with a running attempt.
    timings.scanPeriodMs = 30;
    timings.connectTimeoutMs = 60000;
    nm.hang("connect");
    open();
    connectTo("Open Cafe");
    ASSERT_TRUE(waitForCall("--ask device wifi connect"));

    // Guards rescans that block the message thread during an attempt, and rows or Connect acting meanwhile.
    const auto lists = nm.count("-t -f");
    widgettest::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(nm.count("-t -f"), lists);
    wifitest::choose(*selector, 0);
    EXPECT_EQ(selector->getSelectedRow(), 1);
    selector->buttonClicked(&selector->getConnectButton());
    EXPECT_EQ(selector->getPasswordOverlay(), nullptr);
    EXPECT_EQ(nm.count("--ask device wifi connect"), 1u);

    // The spinner replaces the name line after its first tick.
    EXPECT_TRUE(widgettest::pumpUntil(
        [&] { return selector->getConnectingOverlay()->getLine().startsWith("Connecting... "); }, 3000));

    clickOverlayButton();
    EXPECT_TRUE(widgettest::pumpUntil([&] { return nm.count("-t -f") > lists; }, 3000));
}

TEST_F(WiFiConnect, SelectorDeletedMidAttemptIsNeverCalledBack)
{
    // Fault: A result delivered to a deleted selector.
    timings.connectTimeoutMs = 60000;
    nm.hang("connect");
    open();
    connectTo("Open Cafe");
    ASSERT_TRUE(waitForCall("--ask device wifi connect"));

    // Guards a worker that outlives its selector or keeps its command running.
    selector.reset();
    EXPECT_TRUE(attemptsEnded(3000));
    widgettest::pumpPending();

    // Guards a result already queued when the selector goes.
    nm.script("connect", "ok");
    open();
    connectTo("Open Cafe");
    while (KdWiFiSelector::ConnectTask::runningAttempts() > 0)
        juce::Thread::sleep(2);
    selector.reset();
    widgettest::pumpPending();
}

TEST_F(WiFiConnect, NoNmcliOutlivesAnEndedAttempt)
{
    // Fault: Only sudo killed: the nmcli it runs keeps going, may connect later and runs beside the next attempt.
    struct Case
    {
        const char* what;
        bool ignoresTerm;
        std::function<void()> end;
    };
    const Case cases[] = {
        { "cancel", false, [&] { clickOverlayButton(); } },
        // Guards a cancel that never goes beyond SIGTERM.
        { "cancel, SIGTERM ignored", true, [&] { clickOverlayButton(); } },
        { "time-out", false, [&] { ASSERT_TRUE(resultArrived()); } },
        { "time-out, SIGTERM ignored", true, [&] { ASSERT_TRUE(resultArrived()); } },
        { "selector deleted", false, [&] { selector.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeNetworkManager fresh;
        fresh.list(twoNetworks);
        std::swap(nm.folder, fresh.folder);
        setenv("FAKE_NM_DIR", nm.folder.getFullPathName().toRawUTF8(), 1);
        nm.hang("connect");
        if (c.ignoresTerm)
            nm.ignoreTerm("connect");
        timings = wifitest::fastTimings();
        timings.connectTimeoutMs = juce::String(c.what).startsWith("time-out") ? 400 : 60000;
        open();
        connectTo("Open Cafe");
        ASSERT_TRUE(widgettest::pumpUntil([&] { return nm.isRunning("connect"); }, 5000));

        c.end();
        EXPECT_TRUE(attemptsEnded(kdjuce::KdChildCommand::terminateGraceMs + 4000));
        EXPECT_FALSE(nm.isRunning("connect"));
        selector.reset();
    }
}

TEST_F(WiFiConnect, SudoThatWantsAPasswordFailsAtOnce)
{
    // Fault: sudo asking for a password on a terminal, blocking the message thread until each time-out.
    open();
    nm.sudoWantsPassword();
    timings.rescanTimeoutMs = timings.listTimeoutMs = timings.connectTimeoutMs = 60000;
    selector->setTimings(timings);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    selector->scanNetworks();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 3000.0);
    EXPECT_EQ(selector->getStatusText(), "Failed to list WiFi networks");
    EXPECT_EQ(names(*selector), juce::StringArray({ "My Home", "Open Cafe" }));

    connectTo("Open Cafe");
    ASSERT_TRUE(widgettest::pumpUntil([&] { return ! selector->isConnectionRunning(); }, 3000));
    ASSERT_NE(selector->getConnectingOverlay(), nullptr);
    EXPECT_EQ(selector->getConnectingOverlay()->getLine(), "Connection Failed");
    EXPECT_FALSE(nm.folder.getChildFile("sudo-prompt.pid").exists());
}

TEST_F(WiFiConnect, NamesAndPasswordsAreNeverReadAsOptions)
{
    // Fault: A network name or password taken by nmcli or sudo for an option (or shown to every local user in
    // the process list) because it stands on the command line.
    const juce::String values[][2] = {
        { "-s", "--ask" },       { "--ask", "-s" },         { "-", "--" },
        { "--", "-a" },          { "-a", "--show-secrets" }, { "password", "password" },
        { "x password -s", "  lead and trail  " },          { "--help", "-p x" },
    };

    juce::String listed;
    for (const auto& v : values)
        listed << v[0] << ":70:WPA2:no\n";
    nm.list(listed);
    nm.script("connect", "Device 'wlan0' successfully activated.");
    open();

    for (const auto& [name, password] : values)
    {
        SCOPED_TRACE(name + " / " + password);
        connectTo(name);
        auto* overlay = selector->getPasswordOverlay();
        ASSERT_NE(overlay, nullptr);
        overlay->getPasswordEditor().setText(password);
        overlay->buttonClicked(&overlay->getConnectButton());
        ASSERT_TRUE(resultArrived());
        EXPECT_EQ(selector->getLastOutcome(), "Successfully connected to: " + name);

        const auto connects = nm.connects();
        ASSERT_FALSE(connects.empty());
        juce::StringArray expected { "sudo -n nmcli", "--ask", "device", "wifi", "connect" };
        expected.add("> " + name);
        expected.add("> " + password);
        EXPECT_EQ(connects.back(), expected);
    }

    // Guards a line break making the rest of a password the next answer: such an attempt never runs.
    const auto before = nm.connects().size();
    connectTo("-s");
    ASSERT_NE(selector->getPasswordOverlay(), nullptr);
    selector->connectWithPassword("first\nsecond");
    ASSERT_TRUE(resultArrived());
    EXPECT_EQ(nm.connects().size(), before);
    EXPECT_EQ(nm.count("connection down"), std::size(values));
    ASSERT_NE(selector->getConnectingOverlay(), nullptr);
    EXPECT_EQ(selector->getConnectingOverlay()->getLine(), "Connection Failed");
}
