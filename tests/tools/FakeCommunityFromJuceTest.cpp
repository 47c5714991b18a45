/*
 * Drives the fake service with real JUCE HTTP requests and checks both what the client gets back
 * and what the service logged. The first test follows one patch through upload, list, download,
 * delete and a second list, so each step depends on the state left by the one before it. It then
 * reads the log by position, which ties those checks to the order of the requests. The second test
 * queues a scripted failure first and checks that its status and body reach the client.
 */
#include "tools/FakeCommunityService.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
struct Reply
{
    int status = 0;
    juce::MemoryBlock body;
    bool opened = false;
};

// One request the way the client sends them: JUCE's URL streams over curl.
Reply send (const juce::String& address, const juce::String& method, const juce::String& headers,
            const juce::MemoryBlock* body = nullptr)
{
    juce::URL url (address);
    if (body != nullptr)
        url = url.withPOSTData (*body);

    Reply reply;
    // A body goes out as raw post data even when the method is DELETE, because withHttpRequestCmd
    // sets the verb separately. JUCE writes the status through the pointer, so reply must outlive
    // the call.
    auto options = juce::URL::InputStreamOptions (body != nullptr ? juce::URL::ParameterHandling::inPostData
                                                                   : juce::URL::ParameterHandling::inAddress)
                       .withExtraHeaders (headers)
                       .withConnectionTimeoutMs (5000)
                       .withStatusCode (&reply.status)
                       .withHttpRequestCmd (method);
    // A null stream leaves opened false and the body empty, which lets a test tell a failed
    // connection from an empty reply.
    if (auto stream = url.createInputStream (options))
    {
        reply.opened = true;
        stream->readIntoMemoryBlock (reply.body);
    }
    return reply;
}

// Keeps the logged order, which the upload check relies on. An entry without a headers array gives
// an empty list.
juce::StringArray headerNames (const juce::var& entry)
{
    juce::StringArray names;
    if (auto* pairs = entry["headers"].getArray())
        for (auto& pair : *pairs)
            names.add (pair[0].toString());
    return names;
}

// Returns the first match, ignoring case; a missing header and an empty value both give an empty
// string.
juce::String headerValue (const juce::var& entry, const juce::String& name)
{
    if (auto* pairs = entry["headers"].getArray())
        for (auto& pair : *pairs)
            if (pair[0].toString().equalsIgnoreCase (name))
                return pair[1].toString();
    return {};
}
} // namespace

// Guards against a fake a JUCE/curl client cannot use, or a log that misses what that client sent.
TEST (FakeCommunityService, ServesAJuceClientEndToEnd)
{
    FakeCommunityService service (true);
    ASSERT_TRUE (service.isRunning());

    const juce::String uuid = "00112233445566778899aabbccddeeff";
    // The non-ASCII character takes three bytes in UTF-8 and the line ends are CRLF, so
    // re-encoding or newline conversion on the way would break the byte comparisons below.
    const juce::String document = juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZALState>\xe9\x9f\xb3</ZALState>\r\n");
    juce::MemoryBlock documentBytes (document.toRawUTF8(), document.getNumBytesAsUTF8());
    const juce::String uploadHeaders = "Content-Type: application/xml\r\nfile-name: " + uuid + ".zalprog\r\nfile-uuid: " + uuid
                                     + "\r\nprogram-name: Warm%20Reed\r\nauthor-name: Ann\r\ntrip-key: s3cret\r\ncomment: for%20breath\r\npatch-md5: "
                                     + juce::String::repeatedString ("c", 32);

    auto uploaded = send (service.baseUrl() + "/upload", "POST", uploadHeaders, &documentBytes);
    ASSERT_TRUE (uploaded.opened);
    EXPECT_EQ (uploaded.status, 200);

    auto listed = send (service.baseUrl() + "/patches", "GET", "Content-Type: application/json\r\nAuthorization: Bearer pq-demo-bearer7");
    auto list = juce::JSON::parse (listed.body.toString());
    // Must stop the test on failure, since the lines below index list[0].
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0]["programName"].toString(), "Warm Reed");
    EXPECT_EQ (list[0]["comment"].toString(), "for breath");
    EXPECT_EQ (list[0]["tripKeyMD5"].toString(), juce::MD5 (juce::String ("s3cret").toUTF8()).toHexString());

    auto downloaded = send (service.downloadBaseUrl() + list[0]["s3Path"].toString(), "GET", {});
    EXPECT_EQ (downloaded.status, 200);
    EXPECT_EQ (downloaded.body, documentBytes);

    // 21 is the byte count of the JSON text without its terminating zero; change it together with
    // the text.
    juce::MemoryBlock deleteBody (juce::String ("{\"tripKey\": \"s3cret\"}").toRawUTF8(), 21);
    auto deleted = send (service.baseUrl() + "/delete/" + uuid, "DELETE", "Content-Type: application/json\r\n", &deleteBody);
    EXPECT_EQ (deleted.status, 200);
    EXPECT_EQ (juce::JSON::parse (send (service.baseUrl() + "/patches", "GET", "Authorization: Bearer pq-demo-bearer7").body.toString()).size(), 0);

    // Five requests were sent, so this waits for all five. The highest index read below is 3,
    // hence the minimum of four.
    auto log = service.log (5);
    ASSERT_GE (log.size(), 4);

    const auto& upload = log[0];
    EXPECT_EQ (upload["method"].toString(), "POST");
    EXPECT_EQ (upload["path"].toString(), "/upload");
    EXPECT_EQ (juce::Base64::toBase64 (documentBytes.getData(), documentBytes.getSize()), upload["bodyBase64"].toString());
    auto names = headerNames (upload);
    const juce::StringArray ours { "Content-Type", "file-name", "file-uuid", "program-name", "author-name", "trip-key", "comment", "patch-md5" };
    // Starting at -1 accepts a first header at index 0, while a missing name, also -1, still
    // fails. Headers added by the client may sit in between: positions 2, 3, 5 pass, but 2, 5, 3
    // fail.
    int previous = -1;
    for (auto& name : ours)
    {
        auto at = names.indexOf (name);
        EXPECT_GT (at, previous) << name << " missing or out of order in " << upload["headerBlock"].toString();
        previous = at;
    }
    EXPECT_EQ (headerValue (upload, "trip-key"), "s3cret");

    const auto& fetch = log[1];
    EXPECT_EQ (fetch["method"].toString(), "GET");
    EXPECT_EQ (fetch["path"].toString(), "/patches");
    EXPECT_EQ (headerValue (fetch, "Authorization"), "Bearer pq-demo-bearer7");
    EXPECT_EQ (fetch["bodyLength"], juce::var (0));

    const auto& removal = log[3];
    EXPECT_EQ (removal["method"].toString(), "DELETE");
    EXPECT_EQ (removal["path"].toString(), "/delete/" + uuid);
    EXPECT_EQ (removal["body"].toString(), "{\"tripKey\": \"s3cret\"}");
}

// Guards against a scripted failure whose status or error body a JUCE client cannot see.
TEST (FakeCommunityService, ScriptedErrorReachesAJuceClient)
{
    FakeCommunityService service;
    ASSERT_TRUE (service.isRunning());
    // The prefix matches the /files/ part that downloadBaseUrl() adds, so the request below gets
    // this reply.
    service.scriptJson (R"({"match": {"pathPrefix": "/files/"}, "status": 500, "body": "<html>down</html>", "contentType": "text/html"})");

    auto reply = send (service.downloadBaseUrl() + "patches/x.zalprog", "GET", {});
    // An HTTP error still yields a stream, so callers must check the status as well.
    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.status, 500);
    EXPECT_EQ (reply.body.toString(), "<html>down</html>");
}
