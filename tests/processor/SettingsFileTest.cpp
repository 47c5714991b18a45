#include "ProcessorFixture.h"

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

using namespace zaltest;

namespace
{
// The settings file as another program would read it.
juce::StringPairArray storedSettings()
{
    juce::StringPairArray values;
    if (auto xml = juce::parseXML (ZalAudioProcessor::getSettingsFileLocation()))
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
    return values;
}

struct SettingsFile : ::testing::Test
{
    // Other tests expect no stored name or key.
    void SetUp() override { ZalAudioProcessor::getSettingsFileLocation().deleteFile(); }
    void TearDown() override { ZalAudioProcessor::getSettingsFileLocation().deleteFile(); }
};
} // namespace

// Guards against the file landing somewhere other than the user's roaming
// data folder, or the first start not creating it.
TEST_F (SettingsFile, FirstStartCreatesTheFileInTheMakersFolder)
{
    auto processor = makeProcessor();
    const auto file = ZalAudioProcessor::getSettingsFileLocation();
    EXPECT_EQ (file, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                         .getChildFile ("TORVELD/ZAL_Settings.xml"));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (storedSettings().containsKey ("TripKey"));
}

// Guards against an untrimmed key, a digest of the wrong bytes or case, and a
// digest left over from an emptied key.
TEST_F (SettingsFile, TripKeyIsTrimmedStoredAndDigested)
{
    auto processor = makeProcessor();
    processor->setTripKey ("  abc \t");
    EXPECT_EQ (processor->tripKey, "abc");
    EXPECT_EQ (processor->tripKeyMD5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ (storedSettings()["TripKey"], "abc");

    processor->setTripKey (juce::String::fromUTF8 ("\xe9\x8d\xb5"));
    EXPECT_EQ (processor->tripKeyMD5, juce::MD5 (juce::MemoryBlock ("\xe9\x8d\xb5", 3)).toHexString());

    processor->setTripKey ("    ");
    EXPECT_EQ (processor->tripKey, "");
    EXPECT_EQ (processor->tripKeyMD5, "");
    EXPECT_EQ (storedSettings()["TripKey"], "");
    EXPECT_TRUE (storedSettings().containsKey ("TripKey"));

    processor->setTripKey ("abc");
    auto next = makeProcessor();
    EXPECT_EQ (next->tripKeyMD5, "900150983cd24fb0d6963f7d28e17f72");
}

// Guards against the trip key being readable by every user of the machine:
// every file that holds it is the owner's alone after a start, when the file
// is first made, when it was there before with a wider mode (644, 755) and
// is written again, when it is complete and nothing is written again, when it is reached through a link, and when it is damaged and moved
// aside (the copy keeps the key).
TEST_F (SettingsFile, EveryFileWithTheTripKeyIsTheOwnersAlone)
{
    const auto file = ZalAudioProcessor::getSettingsFileLocation();
    const auto folder = file.getParentDirectory();
    const auto linked = folder.getChildFile ("linked settings.xml");
    const auto modeOf = [] (const juce::File& f) {
        struct stat info {};
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    };
    const auto setAside = [&folder] { return folder.findChildFiles (juce::File::findFiles, false, "*unreadable*"); };
    const juce::String complete = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"SaveStatusOnIcloud\" val=\"true\"/>\n"
                                  "  <VALUE name=\"UserName\" val=\"Mika\"/>\n"
                                  "  <VALUE name=\"Language\" val=\"en\"/>\n"
                                  "  <VALUE name=\"TripKey\" val=\"mika-key\"/>\n";
    struct Case
    {
        const char* name;
        juce::String text; // empty: no file
        int mode;
        bool throughLink;
        bool damaged;
    };
    const Case cases[] = {
        { "first start", {}, 0, false, false },
        { "empty 644", "<PROPERTIES/>", 0644, false, false },
        { "empty 666", "<PROPERTIES/>", 0666, false, false },
        { "complete 644", complete + "</PROPERTIES>", 0644, false, false },
        { "complete 755", complete + "</PROPERTIES>", 0755, false, false },
        { "link to a complete 644", complete + "</PROPERTIES>", 0644, true, false },
        { "damaged 644", complete, 0644, false, true },
    };
    const auto previousMask = ::umask (022);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        linked.deleteFile();
        for (auto& f : setAside())
            f.deleteFile();
        if (c.text.isNotEmpty())
        {
            const auto real = c.throughLink ? linked : file;
            ASSERT_TRUE (folder.createDirectory().wasOk());
            ASSERT_TRUE (real.replaceWithText (c.text));
            ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), (mode_t) c.mode), 0);
            if (c.throughLink)
                ASSERT_TRUE (linked.createSymbolicLink (file, true));
        }
        auto processor = makeProcessor();
        EXPECT_EQ (modeOf (file), 0600) << "at the start";
        if (c.text.contains ("mika-key") && ! c.damaged)
            EXPECT_EQ (processor->tripKey, "mika-key");
        const auto aside = setAside();
        ASSERT_EQ (aside.size(), c.damaged ? 1 : 0);
        if (c.damaged)
        {
            EXPECT_EQ (modeOf (aside[0]), 0600) << "the copy moved aside";
            EXPECT_TRUE (aside[0].loadFileAsString().contains ("mika-key"));
        }
        processor->setTripKey ("abc");
        EXPECT_EQ (storedSettings()["TripKey"], "abc");
        EXPECT_EQ (modeOf (file), 0600) << "with the key stored";
        if (c.throughLink)
            EXPECT_TRUE (file.isSymbolicLink());
        processor.reset();
        for (auto& f : setAside())
            f.deleteFile();
    }
    linked.deleteFile();
    ::umask (previousMask);
}

// Guards against the user's name being altered, and the iCloud answer not
// defaulting to yes or not reaching the file.
TEST_F (SettingsFile, UserNameKeptAsTypedAndIcloudDefaultsToTrue)
{
    {
        auto processor = makeProcessor();
        processor->setUserName ("  Mika ");
        EXPECT_EQ (storedSettings()["UserName"], "  Mika ");
        EXPECT_TRUE (processor->getSaveStatusOnIcloud());
    }
    EXPECT_EQ (storedSettings()["SaveStatusOnIcloud"], "true");

    auto processor = makeProcessor();
    EXPECT_EQ (processor->userName, "  Mika ");
    processor->setSaveStatusOnIcloud (false);
    EXPECT_EQ (storedSettings()["SaveStatusOnIcloud"], "false");
    EXPECT_FALSE (makeProcessor()->getSaveStatusOnIcloud());
}

// Guards against an instance closing last writing its stale copy of every
// key over what another instance changed in the meantime.
TEST_F (SettingsFile, ClosingInstanceKeepsAnotherInstancesChanges)
{
    auto a = makeProcessor();
    auto b = makeProcessor();
    a->setUserName ("Alice");
    a->setTripKey ("alice-key");
    b->setSaveStatusOnIcloud (false);
    b.reset();
    a.reset();
    auto stored = storedSettings();
    EXPECT_EQ (stored["UserName"], "Alice");
    EXPECT_EQ (stored["TripKey"], "alice-key");
    EXPECT_EQ (stored["SaveStatusOnIcloud"], "false");

    // And the other way round: the one changing later wins its own key only.
    auto c = makeProcessor();
    auto d = makeProcessor();
    d->setUserName ("Dora");
    c->setTripKey ("carl-key");
    d.reset();
    c.reset();
    stored = storedSettings();
    EXPECT_EQ (stored["UserName"], "Dora");
    EXPECT_EQ (stored["TripKey"], "carl-key");
}
