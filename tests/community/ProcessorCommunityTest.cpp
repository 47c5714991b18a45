// The real processor's community members against the fake service: the list
// reaches its listeners, a download becomes the current sound without touching
// the bank, an upload carries the current program, a delete is sent and reported.
#include "CommunityFixture.h"

#include "engine/ZalCore.h"
#include "processor/ZalAudioProcessor.h"
#include "support/HostileXml.h"
#include "support/Sanitizers.h"

using namespace communitytest;

namespace
{
struct RecordingListener : ZalAudioProcessor::Listener
{
    void patchListUpdated() override { events.add ("patchListUpdated"); }
    void patchDownloaded (int index) override { events.add ("patchDownloaded " + juce::String (index)); }
    void patchDownloadFailed (int index, juce::String message) override { events.add ("patchDownloadFailed " + juce::String (index) + " " + message); }
    void patchDeleted (juce::String uuid) override { events.add ("patchDeleted " + uuid); }
    void patchDeleteFailed (juce::String uuid, juce::String message) override { events.add ("patchDeleteFailed " + uuid + " " + message); }
    void programDataChanged() override { events.add ("programDataChanged"); }
    juce::StringArray events;
};

// The processor reads its service address from the environment when it is built.
std::unique_ptr<ZalAudioProcessor> processorFor (const FakeCommunityService& service)
{
    setenv (zal::CommunityAddresses::baseVariable, service.baseUrl().toRawUTF8(), 1);
    setenv (zal::CommunityAddresses::downloadBaseVariable, service.downloadBaseUrl().toRawUTF8(), 1);
    auto processor = std::make_unique<ZalAudioProcessor>();
    unsetenv (zal::CommunityAddresses::baseVariable);
    unsetenv (zal::CommunityAddresses::downloadBaseVariable);
    return processor;
}

juce::String currentName (ZalAudioProcessor& processor)
{
    return juce::String::fromUTF8 (processor.getEngine().getProgramName().c_str());
}

// The processor's own document under another name.
juce::String downloadedProgram (ZalAudioProcessor& processor, const juce::String& name)
{
    auto state = processor.createProgramStateXml();
    auto* program = state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
    program->getChildByName ("Name")->deleteAllTextElements();
    program->getChildByName ("Name")->addTextElement (name);
    ZalAudioProcessor::updatePatchMD5 (*state);
    return state->toString();
}
} // namespace

class ProcessorCommunityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning());
        // No stored name or trip key unless a test sets them.
        ZalAudioProcessor::getSettingsFileLocation().deleteFile();
        processor = processorFor (service);
        processor->addListener (&listener);
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->removeListener (&listener);
        processor.reset();
        ZalAudioProcessor::getSettingsFileLocation().deleteFile();
    }

    FakeCommunityService service;
    RecordingListener listener;
    std::unique_ptr<ZalAudioProcessor> processor;
};

// Guards against the processor's members not reaching the client, or results not reaching the processor's listeners.
TEST_F (ProcessorCommunityTest, ListDownloadLoadAndDeleteThroughTheProcessor)
{
    const auto bankName = processor->getProgramName (0);
    service.seedPatches (juce::var (juce::Array<juce::var> {
        patchRecord ("u-1", "Bright Lead"),
        patchRecord ("u-2", "Soft Reed", "Ann", downloadedProgram (*processor, "Soft Reed From Afar")) }));

    processor->refreshPatchListIfStale();
    ASSERT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchListUpdated"); }));
    ASSERT_EQ (processor->getNumDisplayedPatches(), 2);

    processor->setPatchSearchText ("Soft");
    ASSERT_EQ (processor->getNumDisplayedPatches(), 1);
    EXPECT_EQ (processor->getDisplayedPatch (0).uuid, "u-2");
    EXPECT_EQ (processor->getDisplayedPatches().size(), 1);

    processor->downloadPatch (0);
    ASSERT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchDownloaded 0"); }))
        << listener.events.joinIntoString ("\n");

    listener.events.clear();
    ASSERT_TRUE (processor->loadDownloadedPatch (0));
    EXPECT_EQ (currentName (*processor), "Soft Reed From Afar");
    EXPECT_EQ (processor->getProgramName (0), bankName); // the bank keeps its program
    EXPECT_TRUE (pumpUntil ([&] { return listener.events.contains ("programDataChanged"); }));

    service.clearLog();
    processor->deletePatch (0);
    EXPECT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchDeleted u-2"); }))
        << listener.events.joinIntoString ("\n");
    const auto log = service.log (1);
    ASSERT_EQ (log.size(), 1);
    EXPECT_EQ (log[0]["method"].toString(), "DELETE");
    EXPECT_EQ (log[0]["path"].toString(), "/delete/u-2");
}

// Guards against a downloaded patch's texts kept past their limits (the
// project's state and the bank would carry them): loaded, they are cut.
TEST_F (ProcessorCommunityTest, DownloadedTextsAreCutToTheirLimits)
{
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 1000);
    service.seedPatches (juce::var (juce::Array<juce::var> { patchRecord ("u-1", "Long", "Ann", downloadedProgram (*processor, longName)) }));
    processor->refreshPatchListIfStale();
    ASSERT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchListUpdated"); }));
    processor->downloadPatch (0);
    ASSERT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchDownloaded 0"); }))
        << listener.events.joinIntoString ("\n");
    ASSERT_TRUE (processor->loadDownloadedPatch (0));
    EXPECT_EQ (currentName (*processor), longName.substring (0, ZalProgram::maxNameLength));
}

// Guards against a downloaded patch hanging, crashing or flooding the plug-in
// when the player picks it (a processing instruction before text, 200,000
// levels behind a quote, a flood of elements or CDATA): each one downloads,
// is refused when it is to be loaded, with its reason in the log, and the
// sound stays.
TEST_F (ProcessorCommunityTest, HostilePatchesAreRefusedWhenLoaded)
{
    const auto shapes = zaltest::hostileXmlShapes();
    juce::Array<juce::var> records;
    for (size_t i = 0; i < shapes.size(); ++i)
        records.add (patchRecord ("h-" + juce::String ((int) i), shapes[i].file, "Ann",
                                  juce::String::fromUTF8 (shapes[i].text.data(), (int) shapes[i].text.size())));
    service.seedPatches (juce::var (records));
    processor->refreshPatchListIfStale();
    ASSERT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchListUpdated"); }));
    ASSERT_EQ (processor->getNumDisplayedPatches(), (int) shapes.size());

    processor->setParameterPlainValue (225, 1.5f);
    for (int row = 0; row < processor->getNumDisplayedPatches(); ++row)
    {
        const auto what = processor->getDisplayedPatch (row).programName;
        processor->downloadPatch (row);
        ASSERT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchDownloaded " + juce::String (row)); }))
            << what << ": " << listener.events.joinIntoString ("\n");

        struct Capture : juce::Logger
        {
            juce::String text;
            void logMessage (const juce::String& message) override { text << message << "\n"; }
        } log;
        juce::Logger::setCurrentLogger (&log);
        EXPECT_FALSE (processor->loadDownloadedPatch (row)) << what;
        juce::Logger::setCurrentLogger (nullptr);
        EXPECT_TRUE (log.text.contains ("Downloaded patch not loaded: ")) << what << ": " << log.text;
        EXPECT_EQ (processor->getParameterPlainValue (225), 1.5f) << what;
    }
}

// Guards against an upload leaving the machine without the user's name and trip key, or its failure going unreported.
TEST_F (ProcessorCommunityTest, UploadWithoutNameIsRefusedBeforeSending)
{
    service.clearLog();
    int calls = 0;
    bool uploaded = true;
    processor->uploadCurrentProgram ([&] (bool ok) { ++calls; uploaded = ok; });
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (uploaded);
    pumpBriefly();
    EXPECT_EQ (service.log().size(), 0);
}

// Guards against an upload that does not carry the current program's digest and the user's settings, or that cannot be found and deleted again.
TEST_F (ProcessorCommunityTest, UploadCarriesTheCurrentProgramsDigest)
{
    service.setStateful (true);
    processor->setUserName ("Ann");
    processor->setTripKey ("  s3cret ");
    auto expected = processor->createProgramStateXml();
    const auto digest = ZalAudioProcessor::computePatchMD5 (*expected);

    bool uploaded = false;
    processor->uploadCurrentProgram ([&] (bool ok) { uploaded = ok; });
    ASSERT_TRUE (uploaded);
    const auto log = service.log (1);
    ASSERT_EQ (log.size(), 1);
    const auto headers = log[0]["headerBlock"].toString();
    EXPECT_TRUE (headers.contains ("\r\npatch-md5: " + digest + "\r\n")) << headers;
    EXPECT_TRUE (headers.contains ("\r\ntrip-key: s3cret\r\n")) << headers;
    EXPECT_TRUE (headers.contains ("\r\nauthor-name: Ann\r\n")) << headers;
    EXPECT_TRUE (log[0]["body"].toString().contains ("<PatchMD5>" + digest + "</PatchMD5>"));

    processor->refreshPatchListIfStale();
    ASSERT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchListUpdated"); }));
    ASSERT_EQ (processor->getNumDisplayedPatches(), 1);
    EXPECT_EQ (processor->getDisplayedPatch (0).patchMD5, digest);

    const auto uuid = processor->getDisplayedPatch (0).uuid;
    processor->deletePatch (0);
    EXPECT_TRUE (pumpUntil ([&] { return listener.events.contains ("patchDeleted " + uuid); }))
        << listener.events.joinIntoString ("\n");
    EXPECT_EQ (service.storedPatches().size(), 0);
}

// Guards against a slow fetch outliving the processor: its result must not reach a destroyed processor.
TEST_F (ProcessorCommunityTest, DestroyingDuringAFetchIsSafe)
{
    service.scriptJson (R"({"match": {"path": "/patches"}, "delay": 1.0, "json": []})");
    processor->refreshPatchListIfStale();
    processor->removeListener (&listener);
    const auto start = juce::Time::getMillisecondCounter();
    processor.reset();
    pumpBriefly (100);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u * zalTestSlowdown);
    EXPECT_FALSE (listener.events.contains ("patchListUpdated"));
}
