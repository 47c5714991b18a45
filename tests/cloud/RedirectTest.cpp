// Redirects: every request of the library (storage services, token and
// sign-in endpoints, downloads, uploads) follows a redirect only where it
// would send a request itself: https anywhere, plain http only to the
// loopback interface, never from https down to http.
//
// "Another computer" here is 0.0.0.0: not loopback by name, so the library
// must refuse it, yet a connection to it ends on this machine's loopback
// interface, so a library that followed anyway would only reach the fake
// (whose log shows it) and never the network.
#include "GoogleFixture.h"

#include "addons/cloud/KdCloudHttp.h"
#include "addons/cloud/KdOneDriveProvider.h"

using namespace cloudtest;
using kdjuce::cloud::HttpRequest;
using kdjuce::cloud::HttpResponse;

namespace
{
class Redirects : public GoogleFixture
{
protected:
    void SetUp() override
    {
        GoogleFixture::SetUp();
        oneDrive = std::make_shared<kdjuce::KdOneDriveProvider>("client id");
        oneDrive->setTokens("at", "rt");
        // Whatever reaches the planted address would be believed: a listing, an upload receipt, tokens.
        fake.script(R"({"match": {"routePrefix": "/planted/"}, "times": 0,
                        "json": {"files": [{"id": "p", "name": "planted", "mimeType": "text/plain"}],
                                 "id": "p", "access_token": "planted", "expires_in": 3600}})");
    }

    juce::String elsewhere() const { return "0.0.0.0:" + juce::String(fake.portNumber()); }

    // A scripted redirect of the first request that matches.
    void redirect(const juce::String& match, int status, const juce::String& location)
    {
        fake.script("{\"match\": " + match + ", \"status\": " + juce::String(status) + ", \"headers\": [[\"Location\", "
                    + juce::JSON::toString(location) + "]], \"body\": \"\"}");
    }

    struct Case
    {
        const char* what;
        juce::String match;
        int status;
        std::function<OutcomePtr()> start;
        juce::String message;
    };
    // Each case's request redirected to `to`: it fails with its message, and nothing reaches the planted address.
    void expectRefused(const std::vector<Case>& cases, const juce::String& to)
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            fake.clearLog();
            redirect(c.match, c.status, to);
            auto o = c.start();
            EXPECT_FALSE(o->success);
            EXPECT_EQ(o->message, c.message);
            EXPECT_TRUE(o->files.isEmpty());
            EXPECT_EQ(o->data.getSize(), 0u);
            EXPECT_FALSE(anyRouteStartsWith(fake.log(), "/planted/"));
        }
    }
    // The sign-in dialog's device code request (client id and secret in its body) redirected to `to`.
    void expectDeviceCodeRefused(const juce::String& to, const juce::String& refusal)
    {
        fake.clearLog();
        redirect(R"({"route": "/device/code"})", 307, to);
        HttpRequest request;
        request.url = fake.baseUrl() + "/device/code";
        request.method = "POST";
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        request.body = bytes("client_id=c&client_secret=s");
        const auto response = kdjuce::cloud::performRequest(request);
        EXPECT_FALSE(response.connected);
        EXPECT_EQ(response.failure, HttpResponse::Failure::refusedRedirect);
        EXPECT_EQ(response.error, refusal);
        EXPECT_FALSE(anyRouteStartsWith(fake.log(), "/planted/"));
    }

    std::shared_ptr<kdjuce::KdOneDriveProvider> oneDrive;
};
} // namespace

// A redirect to plain http on another computer: followed, the planted answer became the result.
TEST_F(Redirects, PlainHttpElsewhereIsRefusedBeforeSending)
{
    const auto refusal = "Refused a redirect to plain http on another computer (" + elsewhere() + ").";
    const auto planted = "http://" + elsewhere() + "/planted/x?token=1";
    fake.seed("microsoft", R"([{"name": "a.xml", "content": "real"}])");
    auto googleIds = fake.seed("google", R"([{"name": "a.bin", "content": "real"}])");
    expectRefused({
        { "drive listing", R"({"route": "/drive/v3/files"})", 302,
          [&] { return run([&](OutcomePtr o) { provider->listFiles("root", listInto(o)); }); },
          "API request to list files failed: " + refusal },
        { "drive download", R"({"routePrefix": "/drive/v3/files/"})", 302,
          [&] { return run([&](OutcomePtr o) { provider->downloadFile(googleIds[0], downloadInto(o)); }); }, refusal },
        { "drive upload, body kept by 307", R"({"method": "POST", "routePrefix": "/upload/"})", 307,
          [&] { return run([&](OutcomePtr o) { provider->uploadFile("new.xml", bytes("<x/>"), "root", resultInto(o)); }); },
          "Upload failed: " + refusal },
        { "drive token refresh", R"({"route": "/token"})", 307,
          [&] {
              expire();
              return run([&](OutcomePtr o) { provider->listFiles("root", listInto(o)); });
          },
          "API request to list files failed: Authentication required." },
        { "graph request", R"({"routePrefix": "/v1.0/"})", 302,
          [&] { return run([&](OutcomePtr o) { oneDrive->downloadFileByPath("a.xml", downloadInto(o)); }); },
          "File not found or metadata failed" },
        { "onedrive content download", R"({"routePrefix": "/download/"})", 302,
          [&] { return run([&](OutcomePtr o) { oneDrive->downloadFileByPath("a.xml", downloadInto(o)); }); }, refusal },
    }, planted);
    EXPECT_NE(provider->getAccessToken(), "planted");
    expectDeviceCodeRefused(planted, refusal);
}

// A token refresh answered with 307 to another host: the refresh token and the client secret were posted there,
// and its answer believed. A body never leaves its origin, wherever the redirect leads; headers with credentials
// are dropped, so a bodiless request may still follow (AllowedRedirectsAreFollowed).
TEST_F(Redirects, BodyIsNeverSentToAnotherOrigin)
{
    // localhost is the fake again, but another origin than 127.0.0.1, and one the library may reach.
    const auto other = "localhost:" + juce::String(fake.portNumber());
    const auto planted = "http://" + other + "/planted/x";
    const auto refusal = "Refused a redirect that would send the request's content to another address (" + other + ").";
    expectRefused({
        { "drive token refresh", R"({"route": "/token"})", 307,
          [&] {
              expire();
              return run([&](OutcomePtr o) { provider->listFiles("root", listInto(o)); });
          },
          "API request to list files failed: Authentication required." },
        { "onedrive token refresh", R"({"route": "/consumers/oauth2/v2.0/token"})", 308,
          [&] { return run([&](OutcomePtr o) { oneDrive->refreshAccessToken(resultInto(o)); }); }, refusal },
        { "drive upload", R"({"method": "POST", "routePrefix": "/upload/"})", 307,
          [&] { return run([&](OutcomePtr o) { provider->uploadFile("new.xml", bytes("<x/>"), "root", resultInto(o)); }); },
          "Upload failed: " + refusal },
        { "onedrive upload, PUT kept by 301", R"({"method": "PUT"})", 301,
          [&] { return run([&](OutcomePtr o) { oneDrive->uploadFileByPath("a.xml", bytes("<x/>"), resultInto(o)); }); },
          "Upload failed for file: a.xml to root. Status: 0, Response: \"" + refusal + "\"" },
    }, planted);
    EXPECT_NE(provider->getAccessToken(), "planted");
    EXPECT_NE(oneDrive->getAccessToken(), "planted");
    expectDeviceCodeRefused(planted, refusal);
}

// Redirects the library may follow are followed as curl would: method and body kept by 307, a GET after 303,
// the bearer token only to the address it was given for.
TEST_F(Redirects, AllowedRedirectsAreFollowed)
{
    fake.script(R"({"match": {"route": "/moved/files"}, "times": 0,
                    "json": {"files": [{"id": "m", "name": "moved", "mimeType": "text/plain"}], "id": "m"}})");

    redirect(R"({"route": "/drive/v3/files"})", 307, "/moved/files");
    auto listed = run([&](OutcomePtr o) { provider->listFiles("root", listInto(o)); });
    ASSERT_TRUE(listed->success) << listed->message;
    ASSERT_NE(listed->find("moved"), nullptr);
    auto log = fake.log(2);
    ASSERT_EQ(logSize(log), 2);
    EXPECT_EQ(headerOf(log[1], "Authorization"), "Bearer at");

    fake.clearLog();
    redirect(R"({"method": "POST", "routePrefix": "/upload/"})", 307, "/moved/files");
    auto uploaded = run([&](OutcomePtr o) { provider->uploadFile("new.xml", bytes("<x/>"), "root", resultInto(o)); });
    EXPECT_TRUE(uploaded->success) << uploaded->message;
    log = fake.log(3);
    ASSERT_EQ(logSize(log), 3); // search, upload, upload again at the new address
    EXPECT_EQ(log[2]["method"].toString(), "POST");
    EXPECT_EQ(log[2]["bodyLength"].toString(), log[1]["bodyLength"].toString());

    fake.clearLog();
    redirect(R"({"route": "/drive/v3/files"})", 302, "http://localhost:" + juce::String(fake.portNumber()) + "/moved/files");
    listed = run([&](OutcomePtr o) { provider->listFiles("root", listInto(o)); });
    EXPECT_TRUE(listed->success) << listed->message;
    log = fake.log(2);
    ASSERT_EQ(logSize(log), 2);
    EXPECT_FALSE(hasHeader(log[1], "Authorization"));

    fake.clearLog();
    redirect(R"({"route": "/device/code"})", 303, "/moved/files");
    HttpRequest request;
    request.url = fake.baseUrl() + "/device/code";
    request.method = "POST";
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.body = bytes("client_id=c");
    const auto response = kdjuce::cloud::performRequest(request);
    EXPECT_TRUE(response.isSuccess()) << response.error;
    log = fake.log(2);
    ASSERT_EQ(logSize(log), 2);
    EXPECT_EQ(log[1]["method"].toString(), "GET");
    EXPECT_EQ(log[1]["bodyLength"].toString(), "0");
}

// A redirect loop ends after five redirects with a failure of its own.
TEST_F(Redirects, LoopEndsAfterFiveRedirects)
{
    fake.script(R"({"match": {"route": "/loop"}, "times": 0, "status": 302, "headers": [["Location", "/loop"]], "body": ""})");
    HttpRequest request;
    request.url = fake.baseUrl() + "/loop";
    const auto response = kdjuce::cloud::performRequest(request);
    EXPECT_FALSE(response.connected);
    EXPECT_EQ(response.error, "Too many redirects.");
    EXPECT_EQ(logSize(fake.log(6)), 6);
}

// Where a Location leads and whether it may be followed; the https cases cannot be served by the fake.
TEST(RedirectTargets, ResolvedAndJudged)
{
    struct Case
    {
        const char* from;
        const char* location;
        const char* address; // nullptr: not checked
        const char* refusal; // "" allowed
    };
    const Case cases[] = {
        { "https://www.googleapis.com/drive/v3/files?q=x", "http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x",
          "Refused a redirect from https to plain http (127.0.0.1:8080)." },
        { "https://www.googleapis.com/drive/v3/files", "http://evil.example/x", nullptr,
          "Refused a redirect to plain http on another computer (evil.example)." },
        { "https://www.googleapis.com/drive/v3/files", "//evil.example/x", "https://evil.example/x", "" },
        { "https://www.googleapis.com/a/b?c=d", "https://other.example:8443/y#frag", "https://other.example:8443/y", "" },
        { "http://127.0.0.1:5000/a/b?q=1", "/moved", "http://127.0.0.1:5000/moved", "" },
        { "http://127.0.0.1:5000/a/b?q=1", "c?x=/y", "http://127.0.0.1:5000/a/c?x=/y", "" },
        { "http://127.0.0.1:5000", "moved", "http://127.0.0.1:5000/moved", "" },
        { "http://127.0.0.1:5000/a", "http://localhost:6000/z", "http://localhost:6000/z", "" },
        { "http://127.0.0.1:5000/a", "http://127.0.0.1.evil.example/z", nullptr,
          "Refused a redirect to plain http on another computer (127.0.0.1.evil.example)." },
        { "http://127.0.0.1:5000/a", "http://0.0.0.0:5000/z", nullptr, "Refused a redirect to plain http on another computer (0.0.0.0:5000)." },
        { "https://www.googleapis.com/a", "file:///etc/passwd", nullptr, "Refused a redirect to an unusable address." },
        { "https://www.googleapis.com/a", "ftp://files.example/x", nullptr, "Refused a redirect to an unusable address." },
        { "https://www.googleapis.com/a", "https://user@evil.example/x", nullptr, "Refused a redirect to an unusable address." },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.from) + " -> " + c.location);
        const auto target = kdjuce::cloud::redirectTarget(c.from, c.location);
        if (c.address != nullptr)
        {
            EXPECT_EQ(target.address, c.address);
        }
        EXPECT_EQ(target.refusal, c.refusal);
    }
}
