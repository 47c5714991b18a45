// A Drive listing that follows page tokens always ends, and says why once:
// a token handed out twice stops it, and the whole listing has a time limit.
#include "GoogleFixture.h"

#include <chrono>

using namespace cloudtest;

namespace
{
class GoogleListingEnds : public GoogleFixture
{
};

// The requests logged so far stay that many while the loop runs a while longer.
::testing::AssertionResult noMoreRequests(FakeCloudService& fake, int ms)
{
    const auto before = logSize(fake.log());
    pumpFor(ms);
    const auto after = logSize(fake.log());
    if (after != before)
        return ::testing::AssertionFailure() << after - before << " requests after the callback";
    return ::testing::AssertionSuccess();
}
} // namespace

// Every page answers with the same next token: without a check the listing asks for ever and never reports.
TEST_F(GoogleListingEnds, RepeatedPageTokenStopsTheListing)
{
    fake.script(R"({"match": {"route": "/drive/v3/files"}, "times": 0,
                    "json": {"files": [{"id": "x", "name": "x", "mimeType": "text/plain"}], "nextPageToken": "same"}})");
    auto o = run([&](OutcomePtr out) { provider->listFiles("root", listInto(out)); });
    EXPECT_FALSE(o->success);
    EXPECT_EQ(o->message, "Listing stopped: the service repeated a page token.");
    EXPECT_TRUE(o->files.isEmpty());
    EXPECT_EQ(paths().size(), 2); // the first page and the one the token named
    EXPECT_TRUE(paths()[1].endsWith("&pageToken=same"));
    EXPECT_TRUE(noMoreRequests(fake, 300));

    // A path download walks through the listing and reports its failure.
    fake.clearLog();
    auto walk = run([&](OutcomePtr out) { provider->downloadFileByPath("x", downloadInto(out)); });
    EXPECT_FALSE(walk->success);
    EXPECT_EQ(walk->message, "Failed to list files: Listing stopped: the service repeated a page token.");
}

// New page tokens for ever: the listing ends at its own time limit (60 s, scaled down here), with one failure.
TEST_F(GoogleListingEnds, EndlessPagesEndAtTheListingTimeLimit)
{
    constexpr double scale = 0.05; // 60 s -> 3 s; each page may take 30 s -> 1.5 s
    ScaledTimeLimits limits(scale);
    fake.settings(R"({"pageSize": 1, "endlessPages": true})");
    fake.seed("google", R"([{"name": "a"}])");

    auto o = std::make_shared<Outcome>();
    const auto start = std::chrono::steady_clock::now();
    provider->listFiles("root", listInto(o));
    ASSERT_TRUE(completesOnce(o, 20000));
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_FALSE(o->success);
    EXPECT_EQ(o->message, "API request to list files failed: Request timed out.");
    EXPECT_TRUE(o->files.isEmpty());
    EXPECT_GE(elapsed, 60.0 * scale);
    EXPECT_LT(elapsed, 60.0 * scale + 5.0);
    EXPECT_GT(paths().size(), 2);
    EXPECT_TRUE(noMoreRequests(fake, 300));
}
