// OneDrive tokens: the token file, sign-in decisions and refresh answers.
#include "OneDriveFixture.h"

#include <sys/stat.h>

using namespace cloudtest;

namespace
{
int permissionsOf(const juce::File& f)
{
    struct stat st {};
    return ::stat(f.getFullPathName().toRawUTF8(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class OneDriveTokens : public OneDriveFixture
{
};
} // namespace

// The token file: three keys in order on JSON's multi-line layout with CR LF, user-only.
TEST_F(OneDriveTokens, TokenFile)
{
    const auto file = fake.applicationData().getChildFile("Brimvale/onedrive_tokens.json");
    EXPECT_EQ(provider->getTokenFile(), file);
    provider->setTokens("a2", "");
    const auto expiry = juce::String(provider->getTokenExpiry());
    EXPECT_EQ(file.loadFileAsString(), "{\r\n  \"access_token\": \"a2\",\r\n  \"refresh_token\": \"rt\",\r\n  \"token_expiry\": " + expiry + "\r\n}");
    EXPECT_EQ(permissionsOf(file), 0600);
    EXPECT_EQ(permissionsOf(file.getParentDirectory()), 0700);
    // A file and folder that were there before with wider modes are the owner's again after a write.
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ(::chmod(file.getParentDirectory().getFullPathName().toRawUTF8(), 0755), 0);
    provider->setTokens("a3", "r3");
    EXPECT_EQ(permissionsOf(file), 0600);
    EXPECT_EQ(permissionsOf(file.getParentDirectory()), 0700);

    provider->signOut();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(provider->getAuthStatus(), 0);
    file.getParentDirectory().deleteRecursively();
    provider->signOut(); // no file: the folder is made again, nothing deleted
    EXPECT_TRUE(file.getParentDirectory().isDirectory());
}

// authenticate: a valid token and no tokens answer within the call; a refresh answers later.
TEST_F(OneDriveTokens, AuthenticateDecisions)
{
    auto now = std::make_shared<Outcome>();
    provider->authenticate(resultInto(now));
    EXPECT_EQ(now->calls, 1);
    EXPECT_EQ(now->message, "Already authenticated");

    auto bare = std::make_shared<kdjuce::KdOneDriveProvider>("c");
    auto none = std::make_shared<Outcome>();
    bare->authenticate(resultInto(none));
    EXPECT_EQ(none->calls, 1);
    EXPECT_EQ(none->message, "device flow authentication required");
    EXPECT_EQ(bare->getAuthStatus(), 0);

    provider->setTokenExpiry(0);
    auto later = std::make_shared<Outcome>();
    provider->authenticate(resultInto(later));
    EXPECT_EQ(later->calls, 0);
    EXPECT_EQ(provider->getAuthStatus(), 1);
    EXPECT_TRUE(completesOnce(later));
    EXPECT_EQ(later->message, "Refreshed token");
    EXPECT_EQ(provider->getAuthStatus(), 2);

    provider->setTokens("x", "revoked");
    provider->setTokenExpiry(0);
    auto refused = run([&](OutcomePtr o) { provider->authenticate(resultInto(o)); });
    EXPECT_FALSE(refused->success);
    EXPECT_TRUE(refused->message.startsWith("Refresh token failed. Status: 400, Response: {")) << refused->message;
    EXPECT_EQ(provider->getAuthStatus(), 0);
    EXPECT_EQ(provider->getRefreshToken(), "revoked"); // never cleared by a failed refresh
}

// The refresh request byte for byte: every form value percent-encoded, no Authorization.
TEST_F(OneDriveTokens, RefreshRequest)
{
    provider->setTokens("x", "r&t=1 ");
    provider->setTokenExpiry(0);
    fake.tokens({}, { "r&t=1 " });
    run([&](OutcomePtr o) { provider->authenticate(resultInto(o)); });
    auto entry = fake.log(1)[0];
    EXPECT_EQ(entry["method"].toString(), "POST");
    EXPECT_EQ(entry["path"].toString(), "/consumers/oauth2/v2.0/token");
    EXPECT_EQ(entry["body"].toString(),
              "client_id=client%20id%26x%3D1&scope=files.ReadWrite%20offline_access&refresh_token=r%26t%3D1%20&grant_type=refresh_token");
    EXPECT_EQ(headerOf(entry, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(hasHeader(entry, "Authorization"));
    EXPECT_EQ(provider->getAuthStatus(), 2);
}

// Refresh answers: tokens kept or replaced, failure texts with status and raw body.
TEST_F(OneDriveTokens, RefreshAnswers)
{
    struct Case
    {
        const char* what;
        const char* reply;
        bool success;
        juce::String message;
        juce::String access, refresh;
    };
    const std::vector<Case> cases {
        { "no refresh token in the answer", R"({"json": {"access_token": "n1"}})", true, "", "n1", "rt" },
        { "new refresh token", R"({"json": {"access_token": "n2", "refresh_token": "r2"}})", true, "", "n2", "r2" },
        { "empty access token", R"({"json": {"access_token": ""}})", true, "", "", "rt" },
        { "not JSON", R"({"body": "<html>no</html>"})", false, "Refresh token failed. Status: 200, Response: <html>no</html>", "old", "rt" },
        { "an array", R"({"json": [1]})", false, "Refresh token failed. Status: 200, Response: [1]", "old", "rt" },
        { "no access token", R"({"json": {"token_type": "Bearer"}})", false,
          "Refresh token failed. Status: 200, Response: {\"token_type\": \"Bearer\"}", "old", "rt" },
        { "error status with tokens", R"({"status": 500, "json": {"access_token": "n3"}})", false,
          "Refresh token failed. Status: 500, Response: {\"access_token\": \"n3\"}", "old", "rt" },
        { "connection dropped", R"({"close": true})", false, "Network error: Stream creation failed.", "old", "rt" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        provider->setTokens("old", "rt");
        fake.script(juce::String(R"({"match": {"route": "/consumers/oauth2/v2.0/token"}, )") + (c.reply + 1));
        auto o = run([&](OutcomePtr out) { provider->refreshAccessToken(resultInto(out)); });
        EXPECT_EQ(o->success, c.success);
        EXPECT_EQ(o->message, c.message);
        EXPECT_EQ(provider->getAccessToken(), c.access);
        EXPECT_EQ(provider->getRefreshToken(), c.refresh);
    }
    EXPECT_FALSE(provider->isTokenValid() && provider->getAccessToken().isEmpty());

    auto bare = std::make_shared<kdjuce::KdOneDriveProvider>("c");
    auto none = std::make_shared<Outcome>();
    bare->refreshAccessToken(resultInto(none));
    EXPECT_EQ(none->calls, 1);
    EXPECT_EQ(none->message, "No refresh token available.");
}

// The provider goes while its refresh runs: "Internal error: Provider invalid.".
TEST_F(OneDriveTokens, ReleasedDuringRefresh)
{
    fake.script(R"({"match": {"route": "/consumers/oauth2/v2.0/token"}, "delay": 0.3, "json": {"access_token": "late"}})");
    fake.clearLog();
    auto o = std::make_shared<Outcome>();
    provider->refreshAccessToken(resultInto(o));
    // The fake has the request: the job holds its lock while it waits for the answer.
    ASSERT_EQ(logSize(fake.log(1)), 1);
    std::weak_ptr<kdjuce::KdOneDriveProvider> watch = provider;
    provider.reset();
    EXPECT_TRUE(completesOnce(o));
    EXPECT_FALSE(o->success);
    EXPECT_EQ(o->message, "Internal error: Provider invalid.");
    EXPECT_TRUE(watch.expired());
}
