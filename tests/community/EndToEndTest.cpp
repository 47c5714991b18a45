// One round trip against the stateful service: upload, list, download, load
// as the current sound, delete.
#include "CommunityFixture.h"

#include <juce_cryptography/juce_cryptography.h>

using namespace communitytest;

// Guards against the four operations not fitting together: what is uploaded must list, download, load and delete.
TEST (CommunityEndToEnd, UploadListDownloadLoadDelete)
{
    FakeCommunityService service (true);
    ASSERT_TRUE (service.isRunning());
    FakeProcessor processor;
    processor.programName = juce::String::fromUTF8 ("Reed \xe9\x9f\xb3");
    auto client = std::make_unique<zal::CommunityClient> (processor, addressesOf (service), testLimits());

    bool uploaded = false;
    client->uploadCurrentProgram ([&] (bool ok) { uploaded = ok; });
    ASSERT_TRUE (uploaded) << processor.getAlerts().joinIntoString ("\n");

    client->refreshPatchListIfStale();
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchListUpdated"); }));
    ASSERT_EQ (client->getNumDisplayedPatches(), 1);
    const auto listed = client->getDisplayedPatch (0);
    EXPECT_EQ (listed.programName, processor.programName);
    EXPECT_EQ (listed.authorName, "Ann");
    EXPECT_EQ (listed.comment, "for breath");
    EXPECT_EQ (listed.tripKeyMD5, juce::MD5 (juce::String ("s3cret").toUTF8()).toHexString());

    // The same program again is refused by the service with the existing patch named.
    client->uploadCurrentProgram ([&] (bool ok) { uploaded = ok; });
    EXPECT_FALSE (uploaded);
    EXPECT_TRUE (processor.getAlerts().joinIntoString ("").contains ("Program Name: " + processor.programName));

    client->downloadPatch (0);
    ASSERT_TRUE (pumpUntil ([&] { return processor.events.contains ("patchDownloaded 0"); }));
    ASSERT_TRUE (client->loadDownloadedPatch (0));
    ASSERT_EQ (processor.applied.size(), 1);
    const auto loaded = juce::parseXML (processor.applied[0]);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildElementAllSubText ("Name", {}),
               processor.programName);

    // A wrong trip key is refused and nothing is removed; the right one deletes.
    processor.tripKey = "guess";
    client->deletePatch (0);
    EXPECT_TRUE (processor.events[processor.events.size() - 1].startsWith ("patchDeleteFailed " + listed.uuid + " Forbidden: "));
    EXPECT_EQ (client->getNumDisplayedPatches(), 1);

    processor.tripKey = "s3cret";
    client->deletePatch (0);
    EXPECT_EQ (processor.events[processor.events.size() - 1], "patchDeleted " + listed.uuid);
    EXPECT_EQ (client->getNumDisplayedPatches(), 0);
    EXPECT_EQ (service.storedPatches().size(), 0);
}
