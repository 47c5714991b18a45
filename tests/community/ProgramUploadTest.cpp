// Uploading the current program: the checks before any request, the reply
// table, and the work split between the worker and the message thread.
#include "CommunityFixture.h"

using namespace communitytest;

namespace
{
const juce::String nameAndKeyMessage = "Error|Cannot upload without your name and trip key. You need to specify your name and trip key in settings to upload your patch.";
}

class ProgramUpload : public CommunityTest
{
protected:
    // Runs one upload on the message thread; the completion's value, or -1 when it was not called once.
    int upload()
    {
        int calls = 0;
        bool result = false;
        client->uploadCurrentProgram ([&] (bool ok) { ++calls; result = ok; });
        return calls == 1 ? (result ? 1 : 0) : -1;
    }

    int uploadRequests() { return service.log().size(); }
};

// Guards against uploads without name, trip key, state or program name reaching the service, or a key that could inject headers.
TEST_F (ProgramUpload, ChecksBeforeAnyRequest)
{
    const struct { const char* user; const char* key; const char* name; bool state; juce::String alert; } cases[] = {
        { "", "k", "P", true, nameAndKeyMessage },
        { "Ann", "", "P", true, nameAndKeyMessage },
        { "Ann", "k\r\nX-Admin: 1", "P", true, "Error|Your trip key contains characters that cannot be sent, such as line breaks. Please enter it again in settings." },
        { "Ann", "k\tey", "P", true, "Error|Your trip key contains characters that cannot be sent, such as line breaks. Please enter it again in settings." },
        { "Ann", "k", "P", false, "Error|No data to upload." },
        { "Ann", "k", "", true, "Error|Cannot upload without program name." },
    };
    for (auto& c : cases)
    {
        processor.reset();
        processor.userName = c.user;
        processor.tripKey = c.key;
        processor.programName = c.name;
        processor.hasState = c.state;
        EXPECT_EQ (upload(), 0) << c.alert;
        EXPECT_EQ (processor.getAlerts(), juce::StringArray { c.alert });
    }
    EXPECT_EQ (uploadRequests(), 0);
}

// Guards against the author stamp being skipped or undone when a later step fails.
TEST_F (ProgramUpload, AuthorStampRemainsAfterAFailure)
{
    processor.programName = {};
    EXPECT_EQ (upload(), 0);
    EXPECT_EQ (processor.programAuthor, "Ann");
}

// Guards against a blank-looking name being refused: spaces encode to %20 each and are sent.
TEST_F (ProgramUpload, NameOfSpacesIsSent)
{
    processor.programName = "   ";
    EXPECT_EQ (upload(), 1);
    const auto request = service.log (1)[0];
    EXPECT_TRUE (request["headerBlock"].toString().contains ("program-name: %20%20%20\r\n"));
}

// Guards against errors or error pages counted as success, and successes counted as failures.
TEST_F (ProgramUpload, ReplyTable)
{
    const struct { const char* script; int result; const char* alert; } cases[] = {
        { R"({"json": {"message": "ok"}})", 1, nullptr },
        { R"({"json": {"error": 7}})", 1, nullptr },
        { R"({"body": "OK"})", 1, nullptr },
        { R"({"status": 409, "json": {"error": "Duplicate", "details": {"existingProgramName": "Old", "existingAuthorName": "Bo"}}})", 0,
          "Upload Error|Duplicate\nThis patch matches the following existing patch:\nProgram Name: Old\nAuthor: Bo" },
        { R"({"json": {"error": "Duplicate", "details": {"existingProgramName": "Old"}}})", 0, "Upload Error|Duplicate" },
        { R"({"status": 500, "body": "<html>Internal Server Error</html>"})", 0, "Upload Error|The server answered with an error (HTTP 500)." },
        { R"({"status": 413, "json": {"message": "too big"}})", 0, "Upload Error|The server answered with an error (HTTP 413)." },
        { R"({"body": ""})", 0, "Upload Error|No response from server." },
        { R"({"close": true})", 0, "Upload Error|Unable to connect to server. Please check your network." },
        { R"({"nested": 5000, "nestedKind": "object"})", 0, "Upload Error|Failed to parse server response.\nDetails: the response is too large." },
        { R"({"nested": 100})", 0, "Upload Error|Failed to parse server response.\nDetails: it nests too deeply." },
    };
    for (auto& c : cases)
    {
        processor.reset();
        service.scriptJson (juce::String (c.script).replaceFirstOccurrenceOf ("{", "{\"match\": {\"path\": \"/upload\"}, "));
        clockNow += 1;
        fetchList ({ patchRecord ("u1", "A") });
        EXPECT_EQ (upload(), c.result) << c.script;
        EXPECT_EQ (processor.getAlerts(), c.alert != nullptr ? juce::StringArray { c.alert } : juce::StringArray()) << c.script;
        // Only a success makes the next list fetch again.
        EXPECT_EQ (client->getLastPatchFetchTime() == 0, c.result == 1) << c.script;
    }
}

// Guards against a server that accepts the connection and never answers
// being reported as one that could not be reached.
TEST_F (ProgramUpload, AServerThatNeverAnswersIsNoConnectionFailure)
{
    auto limits = testLimits();
    limits.connectTimeoutMs = 1000; // curl gives up after about 6 s, well before the deadline
    limits.uploadDeadlineMs = 9000;
    client = std::make_unique<zal::CommunityClient> (processor, addressesOf (service), limits);
    client->setClock ([this] { return clockNow.load(); });
    service.scriptJson (R"({"match": {"path": "/upload"}, "delay": 30, "json": {}})");
    EXPECT_EQ (upload(), 0);
    EXPECT_EQ (processor.getAlerts(), juce::StringArray { "Upload Error|The server did not answer in time. Please check your network." });
}

// Guards against the worker reading processor state itself, or an alert arriving after the completion.
TEST_F (ProgramUpload, WorkerOnlyExchangesProcessorStateIsReadOnTheMessageThread)
{
    std::atomic<int> result { -1 };
    juce::StringArray alertsAtCompletion;
    auto worker = std::thread ([&]
                               {
                                   client->uploadCurrentProgram ([&] (bool ok)
                                                                 {
                                                                     alertsAtCompletion = processor.getAlerts();
                                                                     result = ok ? 1 : 0;
                                                                 });
                               });
    ASSERT_TRUE (pumpUntil ([&] { return result.load() >= 0; }));
    worker.join();
    EXPECT_EQ (result.load(), 1);
    EXPECT_EQ (processor.callsOffMessageThread.load(), 0);
    EXPECT_EQ (service.log (1).size(), 1);

    // A failure on the worker: the alert is already posted when the completion runs.
    processor.tripKey = {};
    result = -1;
    worker = std::thread ([&] { client->uploadCurrentProgram ([&] (bool ok) { alertsAtCompletion = processor.getAlerts(); result = ok ? 1 : 0; }); });
    ASSERT_TRUE (pumpUntil ([&] { return result.load() >= 0; }));
    worker.join();
    EXPECT_EQ (result.load(), 0);
    EXPECT_EQ (alertsAtCompletion, juce::StringArray { nameAndKeyMessage });
}
