// Downloads follow a redirect only to https, or to plain http on this machine.
#include "CommunityFixture.h"

using namespace communitytest;

namespace
{
const juce::String movedProgram = "<ZALState><CurrentProgram><ZALProgram><Name>A</Name></ZALProgram></CurrentProgram></ZALState>";
}

// Guards against a redirect leading a download to another scheme, to plain
// http on another host, or through user information to another host.
TEST (Redirects, OnlyHttpsOrLoopbackHttpIsAllowed)
{
    const struct { const char* address; bool allowed; } cases[] = {
        { "https://cdn.example.com/patches/a.zalprog", true },
        { "HTTPS://cdn.example.com", true },
        { "http://127.0.0.1:8080/files/a", true },
        { "http://localhost/files/a", true },
        { "http://[::1]:9/files/a", true },
        { "http://example.com/files/a", false },
        { "http://127.0.0.1.example.com/a", false },
        { "http://localhost@example.com/a", false },
        { "https://user@example.com/a", false },
        { "ftp://127.0.0.1/a", false },
        { "file:///etc/passwd", false },
        { "gopher://localhost/", false },
        { "http:///a", false },
        { "/relative/only", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (zal::isAllowedRedirectTarget (c.address), c.allowed) << c.address;

    EXPECT_EQ (zal::resolveRedirect ("http://127.0.0.1:5/files/a/b.zalprog", "/other"), "http://127.0.0.1:5/other");
    EXPECT_EQ (zal::resolveRedirect ("http://127.0.0.1:5/files/a/b.zalprog?x=1", "c.zalprog"), "http://127.0.0.1:5/files/a/c.zalprog");
    EXPECT_EQ (zal::resolveRedirect ("https://h/files/b", "//cdn.example.com/x"), "https://cdn.example.com/x");
    EXPECT_EQ (zal::resolveRedirect ("https://h/files/b", "ftp://h/x"), "ftp://h/x");
}

class DownloadRedirects : public CommunityTest
{
};

// Guards against a download following a redirect to ftp:// (or any other
// scheme), and against an allowed redirect on this machine not being followed.
TEST_F (DownloadRedirects, RefusedOrFollowed)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", movedProgram) });
    const auto ftp = "ftp://127.0.0.1:" + juce::String (service.getPort()) + "/patch.zalprog";
    service.scriptJson (R"({"match": {"pathPrefix": "/files/"}, "status": 302, "headers": [["Location", ")" + ftp + R"("]], "body": ""})");
    service.clearLog();
    processor.events.clear();
    client->downloadPatch (0);
    EXPECT_EQ (processor.events, juce::StringArray { "patchDownloadFailed 0 The download was redirected to an address that is not allowed: " + ftp });
    EXPECT_TRUE (client->getDisplayedPatch (0).programXml.isEmpty());

    // A relative redirect stays on the service's own loopback address: followed.
    service.scriptJson (R"([{"match": {"pathPrefix": "/files/patches"}, "status": 301, "headers": [["Location", "/files/moved.zalprog"]], "body": ""},
                           {"match": {"path": "/files/moved.zalprog"}, "contentType": "application/xml", "body": ")" + movedProgram + R"("}])");
    processor.events.clear();
    client->downloadPatch (0);
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.size() == 1; }));
    EXPECT_EQ (processor.events[0], "patchDownloaded 0");
    EXPECT_EQ (client->getDisplayedPatch (0).programXml, movedProgram);
}
