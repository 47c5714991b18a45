// Google Drive tokens: the token file, sign-in decisions and every kind of
// refresh answer.
#include "GoogleFixture.h"

#include <sys/stat.h>

using namespace cloudtest;

namespace
{
// Checks the life of the tokens: how they are stored on disk, when they count as valid, and what
// authenticate and refreshAccessToken do with them. Tests set a provider's state through setTokens
// and setTokenExpiry, let the fake's /token route answer, and then read the status, the tokens and
// the file. The status values seen here are 0 for signed out, 2 for signed in and 3 for a failed
// refresh that keeps the refresh token. An expiry of 0 lies far in the past and so forces a
// refresh.
int modeOf(const juce::File& f)
{
    struct stat st {};
    // The mask drops the file type bits, leaving 0600 for a private file. A failed stat gives -1,
    // which equals no mode and so fails the comparison.
    return ::stat(f.getFullPathName().toRawUTF8(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class GoogleTokens : public GoogleFixture
{
};
} // namespace

// The token file: one line, three members in order, the expiry a bare integer;
// readable by the user only (it holds a refresh token).
TEST_F(GoogleTokens, TokenFile)
{
    const auto file = fake.applicationData().getChildFile("KDJUCE_CloudApp/google_drive_tokens.json");
    EXPECT_EQ(provider->getTokenFile(), file);
    // Taken before the call so that the expiry can be bracketed: it must lie between this time and
    // the time after the call, each plus 3500 seconds.
    const auto before = juce::Time::currentTimeMillis();
    // An empty refresh token means "keep the old one": the file below still has "rt".
    provider->setTokens("a2", "");
    const auto text = file.loadFileAsString();
    EXPECT_EQ(text, "{\"access_token\": \"a2\", \"refresh_token\": \"rt\", \"token_expiry\": " + juce::String(provider->getTokenExpiry()) + "}");
    EXPECT_GE(provider->getTokenExpiry(), before + 3500000);
    EXPECT_LE(provider->getTokenExpiry(), juce::Time::currentTimeMillis() + 3500000);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(file.getParentDirectory()), 0700);
    EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*").size(), 1); // no temporary left

    // A file and folder that were there before with wider modes are the owner's again after a write.
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ(::chmod(file.getParentDirectory().getFullPathName().toRawUTF8(), 0755), 0);
    // Writing over an existing file must tighten its mode too; setting modes only on creation
    // would leave 0644 and 0755 in place.
    provider->setTokens("a3", "r3");
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(file.getParentDirectory()), 0700);
    EXPECT_EQ(provider->getRefreshToken(), "r3");
    provider->signOut();
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(provider->getAuthStatus(), 0);
    EXPECT_EQ(provider->getAccessToken(), "");
    provider->signOut(); // no file: nothing more than clearing
    EXPECT_FALSE(provider->isTokenValid());
}

// The token counts until the millisecond of its expiry, not at it.
TEST_F(GoogleTokens, ValidUntilExpiry)
{
    provider->setTokenExpiry(juce::Time::currentTimeMillis() + 60000);
    EXPECT_TRUE(provider->isTokenValid());
    // By the time of the check the clock shows this millisecond or a later one, so the token is
    // valid only while now is strictly less than the expiry.
    provider->setTokenExpiry(juce::Time::currentTimeMillis());
    EXPECT_FALSE(provider->isTokenValid());
}

// authenticate: each case answers later, with its status and text.
TEST_F(GoogleTokens, AuthenticateDecisions)
{
    struct Case
    {
        const char* what;
        // A function rather than a finished provider, so each one is built in its own turn of the
        // loop and its token lifetime starts there.
        std::function<std::shared_ptr<kdjuce::KdGoogleDriveProvider>()> make;
        bool success;
        juce::String message;
        int status;
    };
    auto signedIn = [] {
        auto p = std::make_shared<kdjuce::KdGoogleDriveProvider>("c", "s");
        p->setTokens("at", "rt");
        return p;
    };
    // Ordered by how far authenticate gets: missing credentials stop it first, a valid token ends
    // it without a refresh, and an expired one leads to a refresh. A refused refresh ends like
    // having no tokens at all, with the device flow text and status 0.
    const std::vector<Case> cases {
        { "no secret", [] { return std::make_shared<kdjuce::KdGoogleDriveProvider>("c", ""); }, false, "Client credentials not set.", 0 },
        { "valid token", signedIn, true, "Already authenticated.", 2 },
        { "refresh works", [&] { auto p = signedIn(); p->setTokenExpiry(0); return p; }, true, "Authentication refreshed successfully.", 2 },
        { "refresh refused", [&] { auto p = std::make_shared<kdjuce::KdGoogleDriveProvider>("c", "s"); p->setTokens("at", "revoked"); p->setTokenExpiry(0); return p; },
          false, "device flow authentication required", 0 },
        { "nothing stored", [] { return std::make_shared<kdjuce::KdGoogleDriveProvider>("c", "s"); }, false, "device flow authentication required", 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto p = c.make();
        // The outcome is made by hand instead of through run, because the call count must be read
        // before the message loop gets a chance to deliver the answer.
        auto o = std::make_shared<Outcome>();
        p->authenticate(resultInto(o));
        EXPECT_EQ(o->calls, 0) << "answered within the call";
        EXPECT_TRUE(completesOnce(o));
        EXPECT_EQ(o->success, c.success);
        EXPECT_EQ(o->message, c.message);
        EXPECT_EQ(p->getAuthStatus(), c.status);
    }
}

// The refresh request, byte for byte: form fields escaped, no Authorization.
TEST_F(GoogleTokens, RefreshRequest)
{
    // With a valid token authenticate would answer without sending anything.
    expire();
    run([&](OutcomePtr o) { provider->authenticate(resultInto(o)); });
    auto log = fake.log(1);
    ASSERT_EQ(logSize(log), 1);
    auto entry = log[0];
    EXPECT_EQ(entry["method"].toString(), "POST");
    EXPECT_EQ(entry["path"].toString(), "/token");
    // The blank becomes %20, and "s3cret/+" becomes s3cret%2F%2B; a bare plus sign in a form body
    // would be read as a blank and change the secret.
    EXPECT_EQ(entry["body"].toString(), "client_id=client%20id&client_secret=s3cret%2F%2B&refresh_token=rt&grant_type=refresh_token");
    EXPECT_EQ(headerOf(entry, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(hasHeader(entry, "Authorization"));
}

// Refresh answers and what they leave behind.
TEST_F(GoogleTokens, RefreshAnswers)
{
    struct Case
    {
        const char* what;
        juce::String reply; // a scripted /token reply
        bool success;
        int status;
        std::function<void(kdjuce::KdGoogleDriveProvider&)> check;
    };
    const auto now = [] { return juce::Time::currentTimeMillis(); };
    const std::vector<Case> cases {
        { "expires_in 3599", R"({"match": {"route": "/token"}, "status": 200, "json": {"access_token": "n1", "expires_in": 3599}})", true, 2,
          [&](auto& p) {
              EXPECT_EQ(p.getAccessToken(), "n1");
              // The answer brought no refresh token, so the stored one must survive; losing it
              // would force a new sign-in at the next expiry.
              EXPECT_EQ(p.getRefreshToken(), "rt");
              // 3599 seconds less the 100 second margin is 3499000 ms; the tolerance of 2000 ms
              // covers the time between the refresh and this check.
              EXPECT_NEAR(static_cast<double>(p.getTokenExpiry() - now()), 3499000.0, 2000.0);
          } },
        { "new refresh token", R"({"match": {"route": "/token"}, "json": {"access_token": "n2", "refresh_token": "r2", "expires_in": 3599}})", true, 2,
          [](auto& p) { EXPECT_EQ(p.getRefreshToken(), "r2"); } },
        { "invalid_grant signs out", R"({"match": {"route": "/token"}, "status": 400, "json": {"error": "invalid_grant", "error_description": "Token has been revoked."}})", false, 0,
          [&](auto& p) {
              // invalid_grant means the refresh token itself is dead, so tokens and file both go.
              // The remaining failures may pass, so they end in status 3, and the "other error"
              // row checks that "rt" is kept.
              EXPECT_EQ(p.getRefreshToken(), "");
              EXPECT_FALSE(p.getTokenFile().exists());
          } },
        { "other error", R"({"match": {"route": "/token"}, "status": 400, "json": {"error": "invalid_client"}})", false, 3,
          [](auto& p) { EXPECT_EQ(p.getRefreshToken(), "rt"); } },
        { "HTML page", R"({"match": {"route": "/token"}, "status": 502, "contentType": "text/html", "body": "<html><body>Bad Gateway</body></html>"})", false, 3, {} },
        { "empty body", R"({"match": {"route": "/token"}, "status": 200, "body": ""})", false, 3, {} },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto p = std::make_shared<kdjuce::KdGoogleDriveProvider>("c", "s");
        p->setTokens("old", "rt");
        // Has to follow setTokens, which sets a fresh expiry of its own.
        p->setTokenExpiry(0);
        fake.script(c.reply);
        bool done = false, result = false;
        // Called directly, since authenticate would turn the result into its own texts and hide
        // the plain true or false.
        p->refreshAccessToken([&](bool ok) {
            done = true;
            result = ok;
        });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        EXPECT_EQ(result, c.success);
        EXPECT_EQ(p->getAuthStatus(), c.status);
        // Rows with {} hold an empty std::function, and calling one throws.
        if (c.check)
            c.check(*p);
    }
}
