#include "ProcessorFixture.h"

#include "processor/AppSettingsFile.h"

namespace
{
struct LogCapture : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::String text() const { return lines.joinIntoString ("\n"); }
    juce::StringArray lines;
};

struct AppSettings : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("app-settings-test");
    juce::File file = folder.getChildFile ("ZAL3.settings");

    void SetUp() override
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }
    void TearDown() override { folder.deleteRecursively(); }

    void write (const juce::String& text) { ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)); }
    void writeBytes (const std::string& bytes) { ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())); }
    juce::MemoryBlock bytesOnDisk() const
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
};

juce::String text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

juce::String document (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"40\"/>\n" + values
           + "\n</PROPERTIES>\n";
}

juce::String nested (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}
} // namespace

// Guards against the plug-in pretending to own application settings: without
// a standalone application nothing may be read from or written to any file.
TEST (AppSettingsHook, PluginHasNoApplicationSettings)
{
    ZalAudioProcessor::setStandaloneAppProperties (nullptr);
    auto& processor = zaltest::firstProcessor();
    EXPECT_FALSE (processor.isStandaloneHolderPresent());
    EXPECT_EQ (processor.getAppUserSettings(), nullptr);
    EXPECT_TRUE (processor.getAppSettingBool ("PluginDownloadWarning"));
    EXPECT_FALSE (processor.setAppSetting ("PluginDownloadWarning", false));
}

// Guards against a setting that is only kept in memory (lost when the
// standalone program is killed) and against stale access after the
// application let its settings go.
TEST_F (AppSettings, StandaloneSettingsAreSavedAndReleased)
{
    {
        zal::AppSettingsFile settings (file);
        ZalAudioProcessor::setStandaloneAppProperties (&settings);

        auto& processor = zaltest::firstProcessor();
        EXPECT_TRUE (processor.isStandaloneHolderPresent());
        ASSERT_NE (processor.getAppUserSettings(), nullptr);
        EXPECT_TRUE (processor.getAppSettingBool ("PluginDownloadWarning")); // missing reads as true
        EXPECT_TRUE (processor.setAppSetting ("PluginDownloadWarning", false));
        EXPECT_FALSE (processor.getAppSettingBool ("PluginDownloadWarning"));

        zal::AppSettingsFile reread (file);
        EXPECT_FALSE (reread.getBoolValue ("PluginDownloadWarning", true));
        ZalAudioProcessor::setStandaloneAppProperties (nullptr);
    }
    EXPECT_EQ (zaltest::firstProcessor().getAppUserSettings(), nullptr);
}

// Guards against a value that comes back other than the program set it:
// JUCE's writer wrote each character outside ASCII as a reference and its
// parser read a value that looked like XML as a document. What XML 1.0
// cannot hold (control characters, U+FFFE) is left out, and nothing else;
// a second save writes the same bytes.
TEST_F (AppSettings, WorstTextsComeBackAsSet)
{
    struct Case
    {
        const char* key;
        juce::String value, back;
    };
    const auto japanese = juce::String::repeatedString (text ("\xe3\x81\x82\xe6\xbc\xa2\xe5\xad\x97"), 2000);
    const Case cases[] = {
        { "quotes", "\"quoted\" 'single' \"\"\"", {} },
        { "markup", "a & b < c > d ]]> &amp; &#65; <x/>", {} },
        { "looks like XML", "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"m\"/></DEVICESETUP>", {} },
        { "Japanese", japanese, {} },
        { "emoji", text ("\xf0\x9f\x8e\xb7 \xf0\x9f\x98\x80\xf0\x9f\x8f\xbd"), {} },
        { "white space", " \t leading, line\nbreaks\r\nand\rreturns, trailing \t ", {} },
        { "empty", "", {} },
        { "control characters", text ("a\x01" "b\x1f" "c\x7f" "d"), text ("ab" "c\x7f" "d") },
        { "not characters", text ("a\xef\xbf\xbe" "b\xef\xbf\xbf" "c"), "abc" },
        { "replacement character", text ("\xef\xbf\xbd"), {} },
    };
    {
        zal::AppSettingsFile settings (file, -1);
        for (const auto& c : cases)
            settings.setValue (c.key, c.value);
        ASSERT_TRUE (settings.save());
    }
    zal::AppSettingsFile reread (file, -1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_TRUE (reread.getValue (c.key, "(missing)") == (c.back.isEmpty() ? c.value : c.back))
            << reread.getValue (c.key, "(missing)").substring (0, 80);
    }
    const auto first = bytesOnDisk();
    ASSERT_TRUE (reread.save());
    EXPECT_TRUE (bytesOnDisk() == first) << "a second save changed the file";
}

// Guards against a settings file that JUCE's parser or writer crashes or
// hangs on keeping the program from starting or quitting: each is read by our
// reader, a value that holds XML (the audio set-up) with small limits. An
// audio set-up it refuses is dropped, the rest kept, each in the log; what
// is kept is written back as read.
TEST_F (AppSettings, HostileValuesAreDroppedOrKeptAsText)
{
    const auto deep = nested (200000);
    const auto deepEscaped = juce::String::repeatedString ("&lt;a&gt;", 200000) + juce::String::repeatedString ("&lt;/a&gt;", 200000);
    struct Case
    {
        const char* name;
        std::string file;               // the VALUE elements after windowX, as bytes
        bool audioSetupKept;            // else dropped and logged
        juce::String audioSetup, other; // what is read for audioSetup and for "other"
    };
    const juce::String setUp = "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"m\"/></DEVICESETUP>";
    const Case cases[] = {
        { "an element, as JUCE writes it",
          "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\">\n<MIDIINPUT name=\"m\"/></DEVICESETUP></VALUE>", true,
          setUp, {} },
        { "a control byte before an element in it",
          "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\">\x01<MIDIINPUT name=\"m\"/></DEVICESETUP></VALUE>", true,
          setUp, {} },
        { "&#1; before an element in it",
          "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\">&#1;<MIDIINPUT name=\"m\"/></DEVICESETUP></VALUE>", true,
          setUp, {} },
        { "&#1; before an element in its text",
          "<VALUE name=\"audioSetup\" val=\"&lt;DEVICESETUP deviceType=&quot;ALSA&quot;&gt;&#1;&lt;MIDIINPUT name=&quot;m&quot;/&gt;&lt;/DEVICESETUP&gt;\"/>",
          true, setUp, {} },
        { "200,000 nested elements", "<VALUE name=\"audioSetup\" val=\"" + deepEscaped.toStdString() + "\"/>", false, {}, {} },
        { "a processing instruction", "<VALUE name=\"audioSetup\" val=\"&lt;r&gt;&lt;?p?&gt;x&lt;/r&gt;\"/>", false, {}, {} },
        { "a processing instruction under another key",
          "<VALUE name=\"audioSetup\"><r>x</r></VALUE><VALUE name=\"other\" val=\"&lt;r&gt;&lt;?p?&gt;x&lt;/r&gt;\"/>", true, "<r>x</r>",
          "<r><?p?>x</r>" },
        { "200,000 nested elements under another key", "<VALUE name=\"other\" val=\"" + deepEscaped.toStdString() + "\"/>",
          false, {}, deep },
        { "1.28 M references", "<VALUE name=\"other\" val=\"" + juce::String::repeatedString ("&#x41;", 1280000).toStdString() + "\"/>",
          false, {}, juce::String::repeatedString ("A", 1280000) },
        { "malformed bytes", "<VALUE name=\"other\" val=\"a\xff\xfe" "b\xc3\"/>", false, {}, text ("a\xef\xbf\xbd\xef\xbf\xbd" "b\xef\xbf\xbd") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeBytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"40\"/>\n  " + c.file
                    + "\n</PROPERTIES>\n");
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (round == 0 ? "as found" : "as the program wrote it");
            LogCapture log;
            zal::AppSettingsFile settings (file, -1);
            EXPECT_EQ (settings.getValue ("windowX"), "40");
            auto audioSetup = settings.readAudioSetup();
            EXPECT_EQ (audioSetup != nullptr, c.audioSetupKept);
            if (c.audioSetupKept)
            {
                EXPECT_EQ (settings.getValue (zal::AppSettingsFile::audioSetupKey), c.audioSetup);
                EXPECT_EQ (audioSetup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), c.audioSetup);
            }
            else
                EXPECT_FALSE (settings.containsKey (zal::AppSettingsFile::audioSetupKey));
            const bool hadSetUp = c.file.find ("\"audioSetup\"") != std::string::npos;
            EXPECT_EQ (log.text().contains ("audio set-up is not used"), hadSetUp && ! c.audioSetupKept && round == 0)
                << log.text();
            EXPECT_TRUE (settings.getValue ("other") == c.other) << settings.getValue ("other").substring (0, 80);
            ASSERT_TRUE (settings.save());
        }
    }
}

// Guards against a document our reader refuses reaching JUCE's parser or
// being overwritten: it is moved aside whole, and the program starts without it.
TEST_F (AppSettings, RefusedDocumentIsMovedAside)
{
    const juce::String cases[] = {
        "<PROPERTIES><?p?>x</PROPERTIES>",
        document ("<VALUE name=\"audioSetup\">" + nested (200000) + "</VALUE>"),
        "<SETTINGS/>",
    };
    for (const auto& written : cases)
    {
        SCOPED_TRACE (written.substring (0, 60));
        write (written);
        LogCapture log;
        {
            zal::AppSettingsFile settings (file, -1);
            EXPECT_EQ (settings.getAllProperties().size(), 0);
            settings.setValue ("windowX", 10);
            EXPECT_TRUE (settings.save());
        }
        const auto aside = folder.getChildFile ("ZAL3 (unreadable).settings");
        EXPECT_TRUE (aside.loadFileAsString() == written);
        EXPECT_TRUE (log.text().contains ("moved aside to " + aside.getFullPathName())) << log.text();
        EXPECT_EQ (zal::AppSettingsFile (file, -1).getValue ("windowX"), "10");
        aside.deleteFile();
    }
}

// Guards against a settings file written so large that the next start moves
// it aside (the session and the audio set-up gone): such a file is not
// written, the one on disk stays, and the log says so. The largest state the
// program keeps still fits. (The main tree only: under the address sanitizer
// its 40 MB texts take most of a minute.)
TEST_F (AppSettings, AFileTheReaderWouldRefuseIsNotWritten)
{
    const auto largestState = juce::String::repeatedString ("x", (int) (zal::maxStateChunkBytes / 3 * 4 + 16));
    {
        zal::AppSettingsFile settings (file, -1);
        settings.setValue ("windowX", 40);
        settings.setValue ("filterState", largestState);
        ASSERT_TRUE (settings.save());
    }
    const auto saved = bytesOnDisk();
    {
        zal::AppSettingsFile settings (file, -1);
        EXPECT_TRUE (settings.getValue ("filterState") == largestState);
        LogCapture log;
        settings.setValue ("windowX", 50);
        settings.setValue ("filterState", juce::String::repeatedString ("x", (int) zal::AppSettingsFile::maxFileBytes));
        EXPECT_FALSE (settings.save());
        EXPECT_TRUE (log.text().contains ("not saved")) << log.text();
        EXPECT_TRUE (log.text().contains ("stays as it was")) << log.text();
        EXPECT_FALSE (settings.needsToBeSaved()) << "tried again at every quit";
    }
    EXPECT_TRUE (bytesOnDisk() == saved);
}
