// A settings file that is damaged, unreadable, not a file at all or a link:
// the processor starts promptly and the user's stored values are never lost.
#include "ProcessorFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace zaltest;

namespace
{
const juce::String goodSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                  "  <VALUE name=\"UserName\" val=\"Mika\"/>\n  <VALUE name=\"TripKey\" val=\"mika-key\"/>\n";

juce::String storedSetting (const juce::File& file, const juce::String& key)
{
    if (auto xml = juce::parseXML (file))
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
    return {};
}

juce::Array<juce::File> setAsideCopies (const juce::File& settings)
{
    return settings.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*unreadable*");
}

struct SettingsFileDamage : ::testing::Test
{
    juce::File settings = ZalAudioProcessor::getSettingsFileLocation();
    void SetUp() override { clear(); settings.getParentDirectory().createDirectory(); }
    void TearDown() override { clear(); }
    void clear()
    {
        ::unlink (settings.getFullPathName().toRawUTF8());
        settings.deleteRecursively();
        for (auto& f : setAsideCopies (settings))
            f.deleteFile();
    }
};
} // namespace

// Guards against a damaged file being overwritten with defaults at the first
// start (losing the name and trip key), deep nesting crashing the parser and a
// huge file being read whole.
TEST_F (SettingsFileDamage, DamagedFileIsMovedAsideUntouched)
{
    const juce::String cases[] = {
        goodSettings, // only the closing tag is missing
        goodSettings + juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000) + "</PROPERTIES>",
        goodSettings + juce::String::repeatedString ("<!-- padding -->", 1200000) + "</PROPERTIES>",
    };
    for (const auto& text : cases)
    {
        clear();
        ASSERT_TRUE (settings.replaceWithText (text));
        const auto written = settings.loadFileAsString();
        {
            auto processor = makeProcessor();
            processor->setUserName ("Other");
        }
        const auto aside = setAsideCopies (settings);
        ASSERT_EQ (aside.size(), 1) << text.substring (0, 60);
        EXPECT_TRUE (aside[0].loadFileAsString() == written) << aside[0].getSize() << " bytes set aside";
        EXPECT_EQ (storedSetting (settings, "UserName"), "Other");
    }
}

// Guards against a pipe hanging the constructor, a link to a device growing
// memory until abort, and a file the user cannot read being replaced.
TEST_F (SettingsFileDamage, FileThatCannotBeReadIsLeftAlone)
{
    enum Kind { pipe, device, folder, unreadable };
    for (auto kind : { pipe, device, folder, unreadable })
    {
        clear();
        const auto path = settings.getFullPathName().toRawUTF8();
        switch (kind)
        {
            case pipe: ASSERT_EQ (::mkfifo (path, 0600), 0); break;
            case device: ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (settings, true)); break;
            case folder: ASSERT_TRUE (settings.getChildFile ("inside").create().wasOk()); break;
            case unreadable:
                ASSERT_TRUE (settings.replaceWithText (goodSettings + "</PROPERTIES>"));
                ::chmod (path, 0);
                if (::access (path, R_OK) == 0)
                    continue; // the superuser reads it anyway
                break;
        }

        {
            // A pipe read would never end, and /dev/zero read whole would end
            // only when memory ran out: the constructor returning is the check.
            auto processor = makeProcessor();
            processor->setUserName ("Other");
        }

        struct stat info {};
        ASSERT_EQ (::lstat (path, &info), 0) << kind;
        switch (kind)
        {
            case pipe: EXPECT_TRUE (S_ISFIFO (info.st_mode)); break;
            case device: EXPECT_EQ (settings.getLinkedTarget(), juce::File ("/dev/zero")); break;
            case folder: EXPECT_TRUE (settings.getChildFile ("inside").existsAsFile()); break;
            case unreadable:
                ::chmod (path, 0600);
                EXPECT_EQ (storedSetting (settings, "TripKey"), "mika-key");
                break;
        }
        EXPECT_TRUE (setAsideCopies (settings).isEmpty()) << kind;
    }
}

// Guards against a save replacing a linked settings file with a plain file
// and leaving the real one stale.
TEST_F (SettingsFileDamage, SavingThroughALinkWritesTheLinkedFile)
{
    const auto real = settings.getParentDirectory().getChildFile ("real settings.xml");
    ASSERT_TRUE (real.replaceWithText (goodSettings + "</PROPERTIES>"));
    ASSERT_TRUE (real.createSymbolicLink (settings, true));
    {
        auto processor = makeProcessor();
        EXPECT_EQ (processor->tripKey, "mika-key");
        processor->setUserName ("Other");
    }
    EXPECT_TRUE (settings.isSymbolicLink());
    EXPECT_EQ (storedSetting (real, "UserName"), "Other");
    EXPECT_EQ (storedSetting (real, "TripKey"), "mika-key");
    real.deleteFile();
}
