// Running the network manager's commands: separate arguments, standard output
// only, exit codes, time-outs and stopping from another thread.
#include "WiFiTestSupport.h"

#include "addons/widgets/KdChildCommand.h"
#include "addons/widgets/KdWiFiCommands.h"

#include <gtest/gtest.h>

#include <thread>

using kdjuce::KdChildCommand;
using kdjuce::KdCommandStopper;
using kdjuce::KdWiFiCommands;
using Capture = kdjuce::KdChildCommand::Capture;

namespace
{
double elapsedMs(double since) { return juce::Time::getMillisecondCounterHiRes() - since; }
} // namespace

TEST(WiFiChildCommand, ArgumentsStayWholeAndInputArrivesUnchanged)
{
    // Fault: Arguments split at spaces, or the answers on standard input lost or cut.
    wifitest::FakeNetworkManager nm;
    nm.script("connect", "ok");

    const auto other = KdChildCommand::run({ "sudo", "-n", "nmcli", "x y", "--help" }, 5000, Capture::nothing);
    EXPECT_TRUE(other.succeeded());
    const auto connect = KdChildCommand::run(KdWiFiCommands::connect(), 5000, Capture::standardOutput, nullptr,
                                             KdWiFiCommands::connectAnswers("My Home Net", "  lead and trail  "));
    EXPECT_TRUE(connect.succeeded());
    EXPECT_EQ(connect.output, "ok");

    const auto calls = nm.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], juce::StringArray({ "sudo -n nmcli", "x y", "--help" }));
    EXPECT_EQ(calls[1], juce::StringArray({ "sudo -n nmcli", "--ask", "device", "wifi", "connect", "> My Home Net",
                                            ">   lead and trail  " }));
}

TEST(WiFiChildCommand, CommandLinesAreExact)
{
    // Guards a changed command line: the network manager is driven by exactly these.
    wifitest::FakeNetworkManager nm;
    for (const auto& args : { KdWiFiCommands::rescan(), KdWiFiCommands::list(), KdWiFiCommands::releasePreconfigured(),
                              KdWiFiCommands::connect(), KdWiFiCommands::checkActive() })
        KdChildCommand::run(args, 5000, Capture::nothing);

    const auto calls = nm.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].joinIntoString(" "), "sudo -n nmcli device wifi rescan");
    EXPECT_EQ(calls[1].joinIntoString(" "), "sudo -n nmcli -t -f SSID,SIGNAL,SECURITY,ACTIVE device wifi list");
    EXPECT_EQ(calls[2].joinIntoString(" "), "sudo -n nmcli connection down preconfigured");
    EXPECT_EQ(calls[3].joinIntoString(" "), "sudo -n nmcli --ask device wifi connect");
    EXPECT_EQ(calls[4].joinIntoString(" "), "sudo -n nmcli connection show --active");
}

TEST(WiFiChildCommand, CapturesOnlyTheAskedStreamsAndTheExitCode)
{
    // Fault: Error text mixed into the output; a failing exit code ignored.
    wifitest::FakeNetworkManager nm;
    nm.script("list", "Home:80:WPA2:no\n", 8, "Error: NetworkManager is not running.\n");

    // Guards an error text on standard error being read as list output, and an ignored exit code.
    const auto out = KdChildCommand::run(KdWiFiCommands::list(), 5000, Capture::standardOutput);
    EXPECT_TRUE(out.started);
    EXPECT_EQ(out.exitCode, 8);
    EXPECT_FALSE(out.succeeded());
    EXPECT_EQ(out.output, "Home:80:WPA2:no");

    const auto both = KdChildCommand::run(KdWiFiCommands::list(), 5000, Capture::bothStreams);
    EXPECT_TRUE(both.output.contains("NetworkManager is not running"));

    const auto none = KdChildCommand::run(KdWiFiCommands::list(), 5000, Capture::nothing);
    EXPECT_TRUE(none.output.isEmpty());
}

TEST(WiFiChildCommand, MissingProgramIsNotStarted)
{
    // Guards JUCE reporting a missing program as started.
    const auto result = KdChildCommand::run({ "zal-no-such-program-here", "x" }, 1000, Capture::standardOutput);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(KdChildCommand::findExecutable("sh").isNotEmpty());
    EXPECT_TRUE(KdChildCommand::findExecutable("").isEmpty());
}

TEST(WiFiChildCommand, HangingCommandIsKilledAtItsTimeOut)
{
    // Fault: A hung tool holding its caller past the time-out.
    wifitest::FakeNetworkManager nm;
    nm.hang("list");

    // Guards a hanging tool holding the caller for good.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = KdChildCommand::run(KdWiFiCommands::list(), 150, Capture::standardOutput);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_LT(elapsedMs(start), 20000.0); // the tool itself never ends
    EXPECT_FALSE(nm.isRunning("list"));
}

TEST(WiFiChildCommand, StopperEndsTheRunningCommandAndRefusesNewOnes)
{
    // Fault: A cancel that stops only sudo (the command it runs goes on) or not the next command.
    struct Case
    {
        const char* what;
        bool ignoresTerm;
    };
    // Guards SIGTERM that never reaches sudo's command, and no SIGKILL for one that ignores it.
    const Case cases[] = { { "ends on SIGTERM", false }, { "ignores SIGTERM", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        wifitest::FakeNetworkManager nm;
        nm.hang("connect");
        if (c.ignoresTerm)
            nm.ignoreTerm("connect");
        KdCommandStopper stopper;

        std::thread canceller([&stopper, &nm] {
            for (int i = 0; i < 2500 && ! nm.isRunning("connect"); ++i)
                juce::Thread::sleep(2);
            juce::Thread::sleep(100);
            stopper.stop();
        });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto result = KdChildCommand::run(KdWiFiCommands::connect(), 30000, Capture::bothStreams, &stopper,
                                                KdWiFiCommands::connectAnswers("Net", "pw"));
        canceller.join();
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.stopped);
        EXPECT_FALSE(result.timedOut);
        // The command's own time-out is 30 s: a stop that did not end it runs into that.
        EXPECT_LT(elapsedMs(start), 20000.0);
        EXPECT_FALSE(nm.isRunning("connect"));

        // Guards a command started after the stop: it must not run at all.
        nm.script("show", "");
        const auto later = KdChildCommand::run(KdWiFiCommands::checkActive(), 5000, Capture::nothing, &stopper);
        EXPECT_TRUE(later.stopped);
        EXPECT_FALSE(later.started);
        EXPECT_EQ(nm.count("connection show"), 0u);

        // Guards a pause that sleeps through a stop.
        const auto pauseStart = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE(stopper.pause(30000));
        EXPECT_LT(elapsedMs(pauseStart), 20000.0);
    }
}
