// Replies that try to hang, flood or crash the client: each ends in a failure
// within the deadline, and a client destroyed mid-request returns at once.
#include "CommunityFixture.h"

using namespace communitytest;

namespace
{
double secondsSince (juce::uint32 startMs)
{
    return (juce::Time::getMillisecondCounter() - startMs) / 1000.0;
}

// The client's deadlines are 2 s (testLimits()); every hostile reply here
// would hold it for 30 s or more without them. The bound is only against
// that hang, generous for a busy machine.
constexpr double hangBoundSeconds = 15.0;

// A stall that outlasts any bound below: a cancelled exchange must end long
// before anything else would end it, or waiting it out would pass for a
// cancel. curl drops a silent reply after the connection time-out.
constexpr int stalledSeconds = 60;

// A cancel ends curl's wait of at most a second; the rest is for a loaded machine.
constexpr double cancelBoundSeconds = 3.0;

zal::CommunityClient::Limits stalledLimits()
{
    auto limits = testLimits();
    limits.connectTimeoutMs = stalledSeconds * 1000;
    limits.listDeadlineMs = stalledSeconds * 1000;
    limits.uploadDeadlineMs = stalledSeconds * 1000;
    return limits;
}
} // namespace

class HostileReplies : public CommunityTest
{
protected:
    // Fetches against a scripted list reply; true when the list changed or a notification came.
    bool fetchAgainst (const juce::String& script, double& seconds)
    {
        fetchList ({ patchRecord ("u1", "A") });
        processor.events.clear();
        service.scriptJson (script);
        clockNow += zal::CommunityClient::staleAfterMs;
        const auto start = juce::Time::getMillisecondCounter();
        client->refreshPatchListIfStale();
        EXPECT_TRUE (client->waitForFetchToEnd (20000));
        seconds = secondsSince (start);
        pumpBriefly();
        return ! processor.events.isEmpty() || client->getPatches().size() != 1 || client->getDisplayedPatch (0).programName != "A";
    }
};

// Guards against list replies that run on forever, flood memory or nest deep enough to crash the parser.
TEST_F (HostileReplies, ListRepliesFailWithinTheDeadline)
{
    const char* scripts[] = {
        R"({"match": {"path": "/patches"}, "oversized": 100000, "trickle": {"chunk": 400, "interval": 0.15}})",
        R"({"match": {"path": "/patches"}, "delay": 30, "json": []})",
        R"({"match": {"path": "/patches"}, "oversized": 50000000})",
        R"({"match": {"path": "/patches"}, "oversized": 50000000, "omitContentLength": true})",
        R"({"match": {"path": "/patches"}, "nested": 100000})",
        R"({"match": {"path": "/patches"}, "nested": 200, "nestedKind": "object"})",
    };
    for (auto* script : scripts)
    {
        double seconds = 0;
        EXPECT_FALSE (fetchAgainst (script, seconds)) << script;
        EXPECT_LT (seconds, hangBoundSeconds) << script;
    }

    // A single-quoted string holding '"' once hid the nesting after it from the depth check.
    const auto deep = juce::String::repeatedString ("[", 60000) + juce::String::repeatedString ("]", 60000);
    const auto body = "['\"', " + deep + "]";
    double seconds = 0;
    EXPECT_FALSE (fetchAgainst (R"({"match": {"path": "/patches"}, "body": )" + juce::JSON::toString (body) + "}", seconds));
}

// Guards against a download or delete that holds the message thread beyond the deadline.
TEST_F (HostileReplies, DownloadAndDeleteEndWithinTheDeadline)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", "<ZALState/>") });
    const struct { const char* script; bool download; } cases[] = {
        { R"({"match": {"pathPrefix": "/files/"}, "oversized": 60000, "trickle": {"chunk": 200, "interval": 0.1}})", true },
        { R"({"match": {"pathPrefix": "/files/"}, "delay": 30, "body": "<ZALState/>"})", true },
        { R"({"match": {"method": "DELETE"}, "json": {"message": "deleted"}, "trickle": {"chunk": 1, "interval": 1.5}})", false },
    };
    for (auto& c : cases)
    {
        service.scriptJson (c.script);
        processor.events.clear();
        const auto start = juce::Time::getMillisecondCounter();
        if (c.download)
            client->downloadPatch (0);
        else
            client->deletePatch (0);
        EXPECT_LT (secondsSince (start), hangBoundSeconds) << c.script;
        ASSERT_EQ (processor.events.size(), 1) << c.script;
        EXPECT_TRUE (processor.events[0].contains ("Failed")) << processor.events[0];
        EXPECT_TRUE (client->getDisplayedPatch (0).programXml.isEmpty());
    }
    EXPECT_EQ (client->getNumDisplayedPatches(), 1);
}

// Guards against a destructor that waits out a stalled fetch, or a queued message reaching a destroyed client.
TEST_F (HostileReplies, DestroyingDuringASlowFetchReturnsAtOnce)
{
    client = std::make_unique<zal::CommunityClient> (processor, addressesOf (service), stalledLimits());
    client->setClock ([this] { return clockNow.load(); });
    service.scriptJson (R"({"match": {"path": "/patches"}, "delay": )" + juce::String (stalledSeconds)
                        + R"(, "json": [{"programName": "Late"}]})");
    client->refreshPatchListIfStale();
    ASSERT_EQ (service.log (1).size(), 1); // the request is with the service
    ASSERT_TRUE (client->isFetching());

    client->sortPatchList ("programName", true); // leaves a message queued
    const auto start = juce::Time::getMillisecondCounter();
    client.reset();
    EXPECT_LT (secondsSince (start), cancelBoundSeconds);

    pumpBriefly (100);
    EXPECT_TRUE (processor.events.isEmpty());
}

// Guards against an upload worker that cannot be stopped while the service stalls.
TEST_F (HostileReplies, StoppingTheUploadWorkerEndsTheExchange)
{
    client = std::make_unique<zal::CommunityClient> (processor, addressesOf (service), stalledLimits());
    service.scriptJson (R"({"match": {"path": "/upload"}, "delay": )" + juce::String (stalledSeconds) + R"(, "json": {}})");
    std::atomic<int> result { -1 };
    struct Worker : juce::Thread
    {
        Worker (zal::CommunityClient& c, std::atomic<int>& r) : juce::Thread ("upload"), client (c), result (r) {}
        void run() override { client.uploadCurrentProgram ([this] (bool ok) { result = ok ? 1 : 0; }); }
        zal::CommunityClient& client;
        std::atomic<int>& result;
    } worker (*client, result);

    worker.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return service.log().size() == 1; }));
    const auto start = juce::Time::getMillisecondCounter();
    worker.signalThreadShouldExit();
    EXPECT_TRUE (worker.waitForThreadToExit ((int) (cancelBoundSeconds * 1000)));
    EXPECT_LT (secondsSince (start), cancelBoundSeconds);
    EXPECT_EQ (result.load(), 0);
    EXPECT_TRUE (processor.getAlerts().isEmpty()); // a cancel is no failure to report
}
