// Each request's time limit covers the whole request, not only the wait for
// its first byte: a server that trickles a few bytes at a time for ever, or
// one that never answers, ends in one time-out failure at the limit (30 s for
// requests, 60 s for Drive downloads; scaled down here).
#include "GoogleFixture.h"

#include "addons/cloud/KdOneDriveProvider.h"

#include <chrono>

using namespace cloudtest;

namespace
{
class RequestTimeLimits : public GoogleFixture
{
};

constexpr double scale = 0.05; // 30 s -> 1.5 s, 60 s -> 3 s

// Faster than curl's own low-speed limit (100 bytes a second), so only the library's limit can end it.
juce::String trickling(const juce::String& match)
{
    return "{\"match\": " + match + R"(, "trickle": {"chunk": 40, "interval": 0.1, "seconds": 60}})";
}
} // namespace

TEST_F(RequestTimeLimits, TricklingOrSilentServersTimeOutAtTheLimit)
{
    ScaledTimeLimits limits(scale);
    auto googleIds = fake.seed("google", R"([{"name": "a.bin", "content": "real"}])");
    fake.seed("microsoft", R"([{"name": "a.xml", "content": "real"}])");
    auto oneDrive = std::make_shared<kdjuce::KdOneDriveProvider>("client id");
    oneDrive->setTokens("at", "rt");

    struct Case
    {
        const char* what;
        juce::String script;
        std::function<void(OutcomePtr)> start;
        double limitSeconds;
        juce::String message;
    };
    const std::vector<Case> cases {
        { "drive listing, trickling", trickling(R"({"route": "/drive/v3/files"})"),
          [&](OutcomePtr o) { provider->listFiles("root", listInto(o)); }, 30, "API request to list files failed: Request timed out." },
        { "drive listing, silent", R"({"match": {"route": "/drive/v3/files"}, "delay": 30, "body": ""})",
          [&](OutcomePtr o) { provider->listFiles("root", listInto(o)); }, 30, "API request to list files failed: Request timed out." },
        { "drive download, trickling", trickling(R"({"routePrefix": "/drive/v3/files/"})"),
          [&](OutcomePtr o) { provider->downloadFile(googleIds[0], downloadInto(o)); }, 60, "Request timed out." },
        { "onedrive content download, trickling", trickling(R"({"routePrefix": "/download/"})"),
          [&](OutcomePtr o) { oneDrive->downloadFileByPath("a.xml", downloadInto(o)); }, 30, "Request timed out." },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fake.script(c.script);
        auto o = std::make_shared<Outcome>();
        const auto start = std::chrono::steady_clock::now();
        c.start(o);
        ASSERT_TRUE(completesOnce(o, 20000));
        const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(o->success);
        EXPECT_EQ(o->message, c.message);
        EXPECT_EQ(o->data.getSize(), 0u);
        EXPECT_GE(elapsed, c.limitSeconds * scale);
        EXPECT_LT(elapsed, 2 * c.limitSeconds * scale); // before any longer limit could have ended it
        pumpFor(300);
        EXPECT_EQ(o->calls, 1);
    }
}

// A slow answer that does end within the limit is whole.
TEST_F(RequestTimeLimits, SlowButWholeAnswerArrives)
{
    ScaledTimeLimits limits(scale);
    fake.script(R"({"match": {"route": "/drive/v3/files"}, "delay": 0.5, "json": {"files": [{"id": "s", "name": "slow"}]}})");
    auto o = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
    ASSERT_TRUE(o->success) << o->message;
    EXPECT_NE(o->find("slow"), nullptr);
}
