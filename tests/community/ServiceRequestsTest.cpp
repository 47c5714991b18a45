// The four requests exactly as the service expects them: method, raw path,
// our header lines in order and the body, read back from the fake's log.
#include "CommunityFixture.h"

using namespace communitytest;

namespace
{
// Our own header lines in the order sent; curl's Host, User-Agent, Accept,
// Expect and JUCE's Content-length are left out.
juce::StringArray ourHeaderLines (const juce::var& entry)
{
    static const juce::StringArray added { "host", "user-agent", "accept", "expect", "content-length" };
    juce::StringArray lines;
    if (auto* pairs = entry["headers"].getArray())
        for (auto& pair : *pairs)
            if (! added.contains (pair[0].toString().toLowerCase()))
                lines.add (pair[0].toString() + ": " + pair[1].toString());
    return lines;
}

juce::var lastRequest (FakeCommunityService& service, int count)
{
    auto log = service.log (count);
    return log.size() >= count ? log[count - 1] : juce::var();
}
} // namespace

class ServiceRequests : public CommunityTest
{
};

// Guards against a list request with a wrong path, header order or token, or with a body.
TEST_F (ServiceRequests, ListIsGetPatchesWithContentTypeAndBearer)
{
    fetchList ({ patchRecord ("u1", "A") });
    const auto request = lastRequest (service, 1);
    EXPECT_EQ (request["method"].toString(), "GET");
    EXPECT_EQ (request["path"].toString(), "/patches");
    EXPECT_EQ (ourHeaderLines (request), (juce::StringArray { "Content-Type: application/json", "Authorization: Bearer pq-demo-bearer7" }));
    EXPECT_EQ (static_cast<int> (request["bodyLength"]), 0);
}

// Guards against a download that adds headers or escapes a plain storage path differently.
TEST_F (ServiceRequests, DownloadIsGetOfDownloadBasePlusStoragePath)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", "<ZALState/>") });
    service.clearLog();
    client->downloadPatch (0);
    const auto request = lastRequest (service, 1);
    EXPECT_EQ (request["method"].toString(), "GET");
    EXPECT_EQ (request["path"].toString(), "/files/patches/u1.zalprog");
    EXPECT_TRUE (ourHeaderLines (request).isEmpty()) << ourHeaderLines (request).joinIntoString ("|");
}

// Guards against a delete body with extra white space, a missing content type or a wrong path.
TEST_F (ServiceRequests, DeleteIsDeleteWithTripKeyBody)
{
    fetchList ({ patchRecord ("0123abcd", "A") });
    service.clearLog();
    client->deletePatch (0);
    const auto request = lastRequest (service, 1);
    EXPECT_EQ (request["method"].toString(), "DELETE");
    EXPECT_EQ (request["path"].toString(), "/delete/0123abcd");
    EXPECT_EQ (ourHeaderLines (request), (juce::StringArray { "Content-Type: application/json" }));
    EXPECT_EQ (request["body"].toString(), "{\"tripKey\": \"s3cret\"}");
}

// Guards against upload headers out of order, values encoded wrongly, or a body that is not the whole document.
TEST_F (ServiceRequests, UploadIsPostWithHeaderBlockInOrderAndDocumentBody)
{
    processor.programName = juce::String::fromUTF8 ("Warm Reed (\xe9\x9f\xb3)");
    processor.comment = "a~b_c-d.e!";
    std::atomic<int> result { -1 };
    client->uploadCurrentProgram ([&] (bool ok) { result = ok ? 1 : 0; });
    EXPECT_EQ (result.load(), 1) << processor.getAlerts().joinIntoString ("\n");

    const auto request = lastRequest (service, 1);
    EXPECT_EQ (request["method"].toString(), "POST");
    EXPECT_EQ (request["path"].toString(), "/upload");

    const auto lines = ourHeaderLines (request);
    ASSERT_EQ (lines.size(), 8) << lines.joinIntoString ("|");
    const auto fileUuid = lines[2].fromFirstOccurrenceOf ("file-uuid: ", false, false);
    EXPECT_EQ (fileUuid.length(), 32);
    EXPECT_TRUE (fileUuid.containsOnly ("0123456789abcdef"));

    const juce::StringArray expected { "Content-Type: application/xml",
                                       "file-name: " + fileUuid + ".zalprog",
                                       "file-uuid: " + fileUuid,
                                       "program-name: Warm%20Reed%20(%E9%9F%B3)",
                                       "author-name: Ann",
                                       "trip-key: s3cret",
                                       "comment: a~b_c-d.e%21",
                                       "patch-md5: " + lines[7].fromFirstOccurrenceOf ("patch-md5: ", false, false) };
    EXPECT_EQ (lines, expected);
    EXPECT_EQ (lines[7].length(), juce::String ("patch-md5: ").length() + 32);

    // The body: the declaration, an empty line, CR LF line ends, all multi-byte characters.
    const auto body = request["body"].toString();
    EXPECT_TRUE (body.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ZALState>")) << body;
    const auto sent = juce::parseXML (body);
    ASSERT_NE (sent, nullptr);
    const auto* program = sent->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
    EXPECT_EQ (program->getChildElementAllSubText ("Name", {}), processor.programName);
    EXPECT_EQ (program->getChildElementAllSubText ("Author", {}), "Ann");
    EXPECT_TRUE (body.contains ("<PatchMD5>" + lines[7].fromFirstOccurrenceOf ("patch-md5: ", false, false) + "</PatchMD5>"));
    EXPECT_EQ (static_cast<int> (request["bodyLength"]), static_cast<int> (body.getNumBytesAsUTF8()));
}

// Guards against an empty comment whose header line curl would silently drop.
TEST_F (ServiceRequests, EmptyCommentStillSendsItsHeaderLine)
{
    processor.comment = {};
    client->uploadCurrentProgram ([] (bool) {});
    const auto lines = ourHeaderLines (lastRequest (service, 1));
    EXPECT_TRUE (lines.contains ("comment: ")) << lines.joinIntoString ("|");
    EXPECT_EQ (lines.indexOf ("comment: "), 6);
}
