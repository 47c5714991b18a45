#include "ProcessorFixture.h"

#include "processor/SettingsStore.h"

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

// Guards against a name or key that comes back other than it was typed or
// read: JUCE's writer wrote each character outside ASCII as an 8-byte
// reference, so a long Japanese name outgrew the reader's cap. What XML 1.0
// cannot hold (control characters, U+FFFE) is left out, a malformed byte
// read from the file stays U+FFFD, and a second save writes the same bytes.
TEST_F (SettingsFile, WorstTextsComeBack)
{
    const auto file = ZalAudioProcessor::getSettingsFileLocation();
    const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };
    struct Case
    {
        const char* key;
        juce::String value, back; // back: when it differs
    };
    const Case cases[] = {
        { "quotes", "\"Mika\" 'M' \"\"", {} },
        { "markup", "a & b < c > d ]]> &amp; &#65;", {} },
        { "Japanese", juce::String::repeatedString (text ("\xe3\x81\xbf\xe3\x81\x8b\xe6\xbc\xa2"), 10000), {} },
        { "emoji", text ("\xf0\x9f\x8e\xb7\xf0\x9f\x98\x80\xf0\x9f\x8f\xbd"), {} },
        { "white space", "  Mika\t\r\n key \r ", {} },
        { "control characters", text ("a\x01" "b\x1b" "c"), "abc" },
    };
    {
        zal::SettingsStore store (file);
        for (const auto& c : cases)
            store.setValue (c.key, c.value);
        ASSERT_TRUE (store.save());
    }
    zal::SettingsStore reread (file);
    ASSERT_TRUE (reread.reload());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_TRUE (reread.getValue (c.key) == (c.back.isEmpty() ? c.value : c.back)) << reread.getValue (c.key).substring (0, 60);
    }

    // Malformed bytes in the file (a cut sequence at the end): read as U+FFFD, and kept so.
    const char malformed[] = "<PROPERTIES><VALUE name=\"UserName\" val=\"Mi\xff\xfeka\xe3\x81\"/></PROPERTIES>";
    ASSERT_TRUE (file.replaceWithData (malformed, sizeof (malformed) - 1));
    juce::String asRead;
    {
        auto processor = makeProcessor();
        asRead = processor->userName;
        EXPECT_TRUE (asRead.startsWith (text ("Mi\xef\xbf\xbd\xef\xbf\xbdka\xef\xbf\xbd"))) << asRead;
        processor->setTripKey ("k"); // writes the file again
    }
    juce::MemoryBlock first;
    ASSERT_TRUE (file.loadFileAsData (first));
    zal::SettingsStore again (file);
    ASSERT_TRUE (again.reload());
    EXPECT_EQ (again.getValue ("UserName"), asRead);
    ASSERT_TRUE (again.save());
    juce::MemoryBlock second;
    ASSERT_TRUE (file.loadFileAsData (second));
    EXPECT_TRUE (first == second) << "a second save changed the file";
}

// Guards against a settings file that the reader's cap would refuse at the
// next start being written: that start set it aside, and the name and trip
// key with it. The file on disk stays as it was, and the log says so.
TEST_F (SettingsFile, AFileTheReaderWouldRefuseIsNotWritten)
{
    const auto file = ZalAudioProcessor::getSettingsFileLocation();
    {
        auto processor = makeProcessor();
        processor->setUserName ("Mika");
        processor->setTripKey ("mika-key");
    }
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));

    struct Capture : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    } capture;
    juce::Logger::setCurrentLogger (&capture);
    {
        auto processor = makeProcessor();
        processor->setUserName (juce::String::repeatedString ("x", (int) zal::SettingsStore::maxFileBytes));
    }
    juce::Logger::setCurrentLogger (nullptr);
    const auto log = capture.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.contains ("settings not saved to " + file.getFullPathName())) << log;
    EXPECT_TRUE (log.contains ("stays as it was")) << log;
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_TRUE (after == saved);
    auto processor = makeProcessor();
    EXPECT_EQ (processor->userName, "Mika");
    EXPECT_EQ (processor->tripKey, "mika-key");
}
