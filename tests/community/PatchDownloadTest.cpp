// Downloading a row, its cache in the displayed list, and loading it as the
// current sound.
#include "CommunityFixture.h"

using namespace communitytest;

namespace
{
const juce::String program = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZALState><CurrentProgram><ZALProgram><Name>A</Name></ZALProgram></CurrentProgram></ZALState>";
}

class PatchDownload : public CommunityTest
{
protected:
    int downloads() { return service.log().size(); }
};

// Guards against a second selection downloading again, or the cached path notifying synchronously.
TEST_F (PatchDownload, SecondSelectionUsesTheCache)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", program) });
    service.clearLog();
    processor.events.clear();

    client->downloadPatch (0);
    EXPECT_TRUE (processor.events.isEmpty()); // posted, not called
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.size() == 1; }));
    EXPECT_EQ (processor.events[0], "patchDownloaded 0");
    EXPECT_EQ (client->getDisplayedPatch (0).programXml, program);
    EXPECT_TRUE (client->getPatches()[0].programXml.isEmpty());

    client->downloadPatch (0);
    EXPECT_EQ (processor.events.size(), 1);
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.size() == 2; }));
    EXPECT_EQ (processor.events[1], "patchDownloaded 0");
    EXPECT_EQ (downloads(), 1);
}

// Guards against an error page or a failed read being cached as the program, or a failure reported as a download.
TEST_F (PatchDownload, FailuresAreReportedAndNothingIsCached)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", program) });
    const struct { const char* script; const char* message; } cases[] = {
        { R"({"match": {"pathPrefix": "/files/"}, "status": 404, "body": "<html>Not Found</html>"})", "patchDownloadFailed 0 The server answered with an error (HTTP 404)." },
        { R"({"match": {"pathPrefix": "/files/"}, "status": 500, "body": "<ZALState/>"})", "patchDownloadFailed 0 The server answered with an error (HTTP 500)." },
        { R"({"match": {"pathPrefix": "/files/"}, "body": ""})", "patchDownloadFailed 0 Downloaded size was 0." },
        { R"({"match": {"pathPrefix": "/files/"}, "close": true})", "patchDownloadFailed 0 Could not create an inputstream." },
        { R"({"match": {"pathPrefix": "/files/"}, "oversized": 100000})", "patchDownloadFailed 0 The downloaded patch is too large." },
        { R"({"match": {"pathPrefix": "/files/"}, "oversized": 100000, "omitContentLength": true})", "patchDownloadFailed 0 The downloaded patch is too large." },
    };
    for (auto& c : cases)
    {
        service.scriptJson (c.script);
        processor.events.clear();
        client->downloadPatch (0);
        EXPECT_EQ (processor.events, juce::StringArray { c.message }) << c.script;
        EXPECT_TRUE (client->getDisplayedPatch (0).programXml.isEmpty()) << c.script;
        pumpBriefly (20);
        EXPECT_FALSE (processor.events.contains ("patchDownloaded 0")) << c.script;
    }
}

// Guards against rows outside the list reaching the network or the listeners.
TEST_F (PatchDownload, OutOfRangeRowsDoNothing)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", program) });
    service.clearLog();
    processor.events.clear();
    for (int index : { -1, 1, 1000 })
    {
        client->downloadPatch (index);
        EXPECT_FALSE (client->loadDownloadedPatch (index));
    }
    pumpBriefly();
    EXPECT_TRUE (processor.events.isEmpty());
    EXPECT_EQ (downloads(), 0);
}

// Guards against loading a program that was not downloaded or does not parse, or touching anything but the current sound.
TEST_F (PatchDownload, LoadAppliesOnlyAParsedDocument)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", program), patchRecord ("u2", "B", "Ann", "x"),
                 patchRecord ("u3", "C", "Ann", "<!DOCTYPE x [<!ENTITY z \"&amp;&amp;\">]><ZALState>&z;</ZALState>") });
    EXPECT_FALSE (client->loadDownloadedPatch (0)); // not downloaded yet

    for (int index : { 0, 1, 2 })
        client->downloadPatch (index);
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchDownloaded 2"); }));
    EXPECT_EQ (client->getDisplayedPatch (1).programXml, "x"); // one byte is still a download

    EXPECT_FALSE (client->loadDownloadedPatch (1));
    EXPECT_FALSE (client->loadDownloadedPatch (2));
    EXPECT_TRUE (processor.applied.isEmpty());

    EXPECT_TRUE (client->loadDownloadedPatch (0));
    ASSERT_EQ (processor.applied.size(), 1);
    EXPECT_TRUE (processor.applied[0].contains ("<Name>A</Name>"));
}

// Guards against a download landing in a row that a new search or fetch has since given to another patch.
TEST_F (PatchDownload, SearchClearsTheCache)
{
    fetchList ({ patchRecord ("u1", "A", "Ann", program), patchRecord ("u2", "B", "Ann", program) });
    client->downloadPatch (1);
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchDownloaded 1"); }));
    client->setPatchSearchText ("B");
    EXPECT_TRUE (client->getDisplayedPatch (0).programXml.isEmpty());
}
