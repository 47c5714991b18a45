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

TEST(WiFiChildCommand, NameAndPasswordArriveAsSingleArguments)
{
    // Fault: Values split at spaces, or read as nmcli or sudo options.
    wifitest::FakeNetworkManager nm;
    nm.script("connect", "ok");

    // Guards splitting at spaces and option injection: every value stays one argument.
    const juce::String hostile[][2] = { { "My Home Net", "correct horse battery" },
                                        { "x password evil --ask", "  lead and trail  " },
                                        { "--help", "-p" } };
    for (const auto& [name, password] : hostile)
    {
        const auto result = KdChildCommand::run(KdWiFiCommands::connect(name, password), 5000, Capture::standardOutput);
        EXPECT_TRUE(result.succeeded());
    }

    const auto calls = nm.callsOf({ "device", "wifi", "connect" });
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        juce::StringArray expected { "sudo nmcli", "device", "wifi", "connect" };
        expected.add(hostile[i][0]);
        expected.add("password");
        expected.add(hostile[i][1]);
        EXPECT_EQ(calls[i], expected);
    }
}

TEST(WiFiChildCommand, CommandLinesAreExact)
{
    // Guards a changed command line: the network manager is driven by exactly these.
    wifitest::FakeNetworkManager nm;
    for (const auto& args : { KdWiFiCommands::rescan(), KdWiFiCommands::list(), KdWiFiCommands::releasePreconfigured(),
                              KdWiFiCommands::connect("Open", {}), KdWiFiCommands::checkActive() })
        KdChildCommand::run(args, 5000, Capture::nothing);

    const auto calls = nm.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].joinIntoString(" "), "sudo nmcli device wifi rescan");
    EXPECT_EQ(calls[1].joinIntoString(" "), "sudo nmcli -t -f SSID,SIGNAL,SECURITY,ACTIVE device wifi list");
    EXPECT_EQ(calls[2].joinIntoString(" "), "sudo nmcli connection down preconfigured");
    EXPECT_EQ(calls[3].joinIntoString(" "), "sudo nmcli device wifi connect Open");
    EXPECT_EQ(calls[4].joinIntoString(" "), "sudo nmcli connection show --active");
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
    EXPECT_LT(elapsedMs(start), 2000.0);
}

TEST(WiFiChildCommand, StopperKillsTheRunningCommandAndRefusesNewOnes)
{
    // Fault: A cancel that neither stops the running command nor the next one.
    wifitest::FakeNetworkManager nm;
    nm.hang("connect");
    KdCommandStopper stopper;

    // Guards a cancel that leaves the command running until its time-out.
    std::thread canceller([&stopper] {
        juce::Thread::sleep(200);
        stopper.stop();
    });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = KdChildCommand::run(KdWiFiCommands::connect("Net", "pw"), 30000, Capture::bothStreams, &stopper);
    canceller.join();
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.timedOut);
    EXPECT_LT(elapsedMs(start), 5000.0);

    // Guards a command started after the stop: it must not run at all.
    nm.script("show", "");
    const auto later = KdChildCommand::run(KdWiFiCommands::checkActive(), 5000, Capture::nothing, &stopper);
    EXPECT_TRUE(later.stopped);
    EXPECT_FALSE(later.started);
    EXPECT_EQ(nm.count("connection show"), 0u);

    // Guards a pause that sleeps through a stop.
    const auto pauseStart = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(stopper.pause(30000));
    EXPECT_LT(elapsedMs(pauseStart), 1000.0);
}
