// Deleting a row: the reply table, the removal from both lists, and a trip
// key that cannot break the JSON body.
#include "CommunityFixture.h"

using namespace communitytest;

class PatchDelete : public CommunityTest
{
protected:
    void SetUp() override
    {
        CommunityTest::SetUp();
        fetchList ({ patchRecord ("u1", "A"), patchRecord ("u2", "B"), patchRecord ("u1", "C") });
        processor.events.clear();
    }
};

// Guards against error replies counted as deletions (an error page without "error" included) and the reverse.
TEST_F (PatchDelete, ReplyTable)
{
    const struct { const char* script; const char* event; } cases[] = {
        { R"({"status": 403, "json": {"error": "Forbidden", "reason": "wrong key"}})", "patchDeleteFailed u1 Forbidden: wrong key" },
        { R"({"status": 200, "json": {"error": "Forbidden"}})", "patchDeleteFailed u1 Forbidden: " },
        { R"({"status": 200, "json": {"error": 7, "reason": 1}})", "patchDeleteFailed u1 7: 1" },
        { R"({"status": 502, "body": "<html>Bad Gateway</html>"})", "patchDeleteFailed u1 The server answered with an error (HTTP 502)." },
        { R"({"status": 404, "json": {"message": "gone"}})", "patchDeleteFailed u1 The server answered with an error (HTTP 404)." },
        { R"({"status": 200, "body": ""})", "patchDeleteFailed u1 Empty response received" },
        { R"({"close": true})", "patchDeleteFailed u1 No response stream received." },
        { R"({"status": 200, "nested": 100000, "nestedKind": "object"})", "patchDeleteFailed u1 Error reading response: the response is too large." },
        { R"({"status": 200, "nested": 1000})", "patchDeleteFailed u1 Error reading response: it nests too deeply." },
    };
    for (auto& c : cases)
    {
        service.scriptJson (juce::String (c.script).replace ("{\"status\"", "{\"match\": {\"method\": \"DELETE\"}, \"status\"")
                                .replace ("{\"close\"", "{\"match\": {\"method\": \"DELETE\"}, \"close\""));
        processor.events.clear();
        client->deletePatch (0);
        EXPECT_EQ (processor.events, juce::StringArray { c.event }) << c.script;
        EXPECT_EQ (client->getNumDisplayedPatches(), 3) << c.script;
        EXPECT_EQ (client->getPatches().size(), 3) << c.script;
    }
}

// Guards against success replies (object without "error", or no JSON) not removing every record of the uuid.
TEST_F (PatchDelete, SuccessRemovesEveryRecordOfTheUuidFromBothLists)
{
    for (auto* body : { R"({"match": {"method": "DELETE"}, "json": {"message": "deleted"}})", R"({"match": {"method": "DELETE"}, "body": "OK"})" })
    {
        fetchList ({ patchRecord ("u1", "A"), patchRecord ("u2", "B"), patchRecord ("u1", "C") });
        service.scriptJson (body);
        processor.events.clear();
        client->deletePatch (2);
        EXPECT_EQ (processor.events, juce::StringArray { "patchDeleted u1" });
        ASSERT_EQ (client->getNumDisplayedPatches(), 1);
        EXPECT_EQ (client->getDisplayedPatch (0).uuid, "u2");
        EXPECT_EQ (client->getPatches().size(), 1);
    }
}

// Guards against a trip key that breaks out of the JSON body, and a uuid that rewrites the path.
TEST_F (PatchDelete, TripKeyIsEscapedAndUuidEncoded)
{
    fetchList ({ patchRecord ("../x?y", "A") });
    processor.tripKey = "k\"ey\\";
    service.clearLog();
    client->deletePatch (0);
    const auto request = service.log (1)[0];
    EXPECT_EQ (request["path"].toString(), "/delete/..%2Fx%3Fy");
    EXPECT_EQ (request["body"].toString(), "{\"tripKey\": \"k\\\"ey\\\\\"}");
    EXPECT_EQ (juce::JSON::parse (request["body"].toString())["tripKey"].toString(), "k\"ey\\");
}

// Guards against rows outside the list sending a request or notifying.
TEST_F (PatchDelete, OutOfRangeRowsDoNothing)
{
    service.clearLog();
    client->deletePatch (-1);
    client->deletePatch (3);
    EXPECT_TRUE (processor.events.isEmpty());
    EXPECT_EQ (service.log().size(), 0);
}
