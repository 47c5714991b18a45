// Hostile documents through each route by which the processor takes in
// outside XML, and what the processor writes back out.
#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

#include "processor/OutsideXml.h"
#include "processor/SettingsStore.h"
#include "support/CodePointText.h"
#include "support/HostileXml.h"
#include "support/StateChunkText.h"

using namespace zaltest;

namespace
{
struct RouteLog : juce::Logger
{
    RouteLog() { juce::Logger::setCurrentLogger (this); }
    ~RouteLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::String text() const { return lines.joinIntoString ("\n"); }
    juce::StringArray lines;
};

juce::File writeFileBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}


// Every character reference in the text names a character XML 1.0 can hold.
::testing::AssertionResult onlyXml10References (const juce::String& text)
{
    for (int at = text.indexOf ("&#"); at >= 0; at = text.indexOf (at + 2, "&#"))
    {
        const auto reference = text.substring (at, text.indexOfChar (at, ';') + 1);
        const auto digits = reference.substring (2, reference.length() - 1);
        const auto code = digits.startsWithChar ('x') ? digits.substring (1).getHexValue64() : digits.getLargeIntValue();
        if (code < 0x20 ? (code != 9 && code != 10 && code != 13)
                        : ((code >= 0xd800 && code <= 0xdfff) || code == 0xfffe || code == 0xffff || code > 0x10ffff))
            return ::testing::AssertionFailure() << reference << " in " << text.substring (juce::jmax (0, at - 40), at + 40);
    }
    return ::testing::AssertionSuccess();
}
} // namespace

// Guards against a file in the Sounds folder that hangs (a processing
// instruction before text looped JUCE's parser), crashes (200,000 levels
// behind a quote in a closing tag, an unquoted value or an unknown entity
// overflowed its stack) or floods the plug-in's construction in every host,
// and against a skipped file going unnamed in the log.
TEST (OutsideDocumentRoutes, SoundsFolderSkipsEveryHostileFileAndSaysWhich)
{
    ProgramTestHome home ("hostile-sounds");
    for (const auto& shape : hostileXmlShapes())
        writeFileBytes (home.soundsFolder().getChildFile (shape.file), shape.text);
    writeFileBytes (home.soundsFolder().getChildFile ("Good.zalprog"),
                "<ZALState><CurrentProgram><ZALProgram><Name>Good</Name></ZALProgram></CurrentProgram></ZALState>");

    RouteLog log;
    auto processor = makeProcessor();
    ASSERT_TRUE (listUserPrograms (*processor));
    ASSERT_EQ (processor->getNumUserPrograms(), 1);
    EXPECT_EQ (processor->getUserProgramName (0), "Good");
    for (const auto& shape : hostileXmlShapes())
        EXPECT_TRUE (log.text().contains ("program file skipped: " + home.soundsFolder().getChildFile (shape.file).getFullPathName() + ": "))
            << shape.file << "\n" << log.text();
}

// Guards against the same documents as a host's state (the host hangs or
// crashes inside setStateInformation), as a program file the player imports
// or hands to the running program, as the bank file and as the settings
// file: each is refused with its reason, and nothing changes.
TEST (OutsideDocumentRoutes, StateImportBankAndSettingsRefuseEveryHostileDocument)
{
    ProgramTestHome home ("hostile-routes");
    auto processor = makeProcessor();
    processor->setParameterPlainValue (225, 1.5f);
    const auto bankName = processor->getProgramName (5);

    for (const auto& shape : hostileXmlShapes())
    {
        SCOPED_TRACE (shape.file);
        {
            RouteLog log;
            const auto chunk = stateChunkOf (juce::String::fromUTF8 (shape.text.data(), (int) shape.text.size()));
            processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
            EXPECT_EQ (processor->getParameterPlainValue (225), 1.5f);
            EXPECT_TRUE (log.text().contains ("host state not restored: ")) << log.text();
        }

        const auto file = writeFileBytes (home.folder().getChildFile (shape.file), shape.text);
        juce::String whyNot;
        EXPECT_FALSE (processor->loadProgramFile (file, &whyNot));
        EXPECT_TRUE (whyNot.isNotEmpty());
        EXPECT_EQ (processor->getParameterPlainValue (225), 1.5f);

        {
            RouteLog log;
            writeFileBytes (home.bankFile(), shape.text);
            processor->loadProgramBank (true);
            EXPECT_EQ (processor->getProgramName (5), bankName);
            EXPECT_TRUE (log.text().contains ("is damaged (")) << log.text();
        }

        {
            RouteLog log;
            const auto settings = writeFileBytes (home.folder().getChildFile ("settings.xml"), shape.text);
            zal::SettingsStore store (settings);
            EXPECT_FALSE (store.reload());
            EXPECT_TRUE (log.text().contains ("settings file damaged (")) << log.text();
        }
    }
}

// Guards against the program writing back, in the state it gives the host,
// the bank file and the settings file, characters that XML 1.0 cannot hold
// (a name with control characters, a surrogate or a code point past
// U+10FFFF, as a file read earlier may have brought): a strict reader
// refuses such files. What remains reads back.
TEST (OutsideDocumentRoutes, WrittenStateBankAndSettingsHoldOnlyXml10)
{
    ProgramTestHome home ("xml10");
    const auto name = codePointText ({ 'L', 1, 27, 0x110000, 0xd800, 0xfffe, 0xb, 'e', 0x97f3 });
    const auto clean = codePointText ({ 'L', 'e', 0x97f3 });

    auto processor = makeProcessor();
    processor->setCurrentProgramName (name);
    processor->setProgramComment ("line 1\r\nline 2\n" + name);
    processor->setUserName (name);

    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    const auto chunkText = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
    EXPECT_TRUE (onlyXml10References (chunkText));
    auto restored = makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (restored->getCurrentProgramName(), clean);
    EXPECT_EQ (restored->getProgramComment(), "line 1\r\nline 2\n" + clean);

    ASSERT_TRUE (processor->writeProgramToBank (7));
    EXPECT_TRUE (onlyXml10References (home.bankFile().loadFileAsString()));
    processor.reset(); // writes the settings file
    EXPECT_TRUE (onlyXml10References (ZalAudioProcessor::getSettingsFileLocation().loadFileAsString()));

    auto reopened = makeProcessor();
    EXPECT_EQ (reopened->getProgramName (7), clean);
}

// Guards against the reader refusing, or reading otherwise, what the program
// itself wrote: a full bank of 128 programs with Japanese names and comments
// at their limits, holding line breaks, tabs, quotes and markup characters,
// the settings with every value set, and texts with white space around them.
TEST (OutsideDocumentRoutes, TheProgramsOwnFilesReadBackAsWritten)
{
    ProgramTestHome home ("own-files");
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c \xe9\x9f\xb3\xe8\x89\xb2");
    const auto name = "  " + juce::String::repeatedString (ja, 21) + " <\"'&> ";
    const auto comment = juce::String::repeatedString (ja + "\n\t\"quoted\" & <b>\r\n", 300)
                             .substring (0, ZalProgram::maxCommentLength - 2) + "  ";
    {
        auto processor = makeProcessor();
        processor->setCurrentProgramName (name);
        processor->setProgramAuthor (ja + " & co");
        processor->setProgramComment (comment);
        processor->setUserName (" " + ja + " <name> ");
        processor->setTripKey (ja + "&key");
        processor->setLanguage ("ja", true);
        auto state = processor->createProgramStateXml();
        ASSERT_NE (state, nullptr);
        auto* bank = processor->getProgramBank();
        for (auto* entry : bank->getChildIterator())
            *entry = *state;
        ASSERT_TRUE (processor->saveProgramBank());
    }
    EXPECT_GT (home.bankFile().getSize(), 2 * 1024 * 1024);

    RouteLog log;
    auto reopened = makeProcessor();
    EXPECT_FALSE (log.text().contains ("damaged")) << log.text();
    ASSERT_EQ (reopened->getNumPrograms(), 128);
    for (int i : { 0, 64, 127 })
    {
        EXPECT_EQ (reopened->getProgramName (i), name) << i;
        reopened->setCurrentProgram (i);
        EXPECT_EQ (reopened->getProgramComment(), comment) << i;
    }
    EXPECT_EQ (reopened->userName, " " + ja + " <name> ");
    EXPECT_EQ (reopened->tripKey, ja + "&key");
    EXPECT_EQ (reopened->language, "ja");
    reopened->setLanguage ("en", false); // the texts are process-wide
}

// Guards against a bank holding text beside elements (the last version wrote
// one after restoring a backup that held it) being set aside whole, the
// player's programs with it: the stray text is left out, the programs load
// and the bank is written back without it. The same text in a program file
// or a host's state is still refused, at the text.
TEST (OutsideDocumentRoutes, StrayTextIsLeftOutOfTheBankAndRefusedElsewhere)
{
    ProgramTestHome home ("stray-text");
    {
        auto processor = makeProcessor();
        processor->setCurrentProgramName ("Kept");
        ASSERT_TRUE (processor->writeProgramToBank (3));
    }
    auto bank = home.bankFile().loadFileAsString();
    bank = bank.replaceFirstOccurrenceOf ("<Programs>", "<Programs>stray one")
               .replaceFirstOccurrenceOf ("</CurrentProgram>", "stray two</CurrentProgram>")
               .replaceFirstOccurrenceOf ("</Programs>", "stray three</Programs>");
    writeFileBytes (home.bankFile(), bank.toStdString());

    {
        RouteLog log;
        auto processor = makeProcessor();
        EXPECT_FALSE (log.text().contains ("damaged")) << log.text();
        ASSERT_EQ (processor->getNumPrograms(), 128);
        EXPECT_EQ (processor->getProgramName (3), "Kept");
        ASSERT_TRUE (processor->saveProgramBank());
    }
    EXPECT_FALSE (home.bankFile().loadFileAsString().contains ("stray"));
    const auto written = zal::parseOutsideXml (home.bankFile());
    ASSERT_NE (written.element, nullptr) << written.error;
    EXPECT_EQ (written.element->getNumChildElements(), 128);

    const std::string program = "<ZALState><CurrentProgram><ZALProgram><Name>Stray</Name><Author/><Comment/>"
                                "<Parameters><MasterLevel>7</MasterLevel></Parameters></ZALProgram>\r\n  stray"
                                "</CurrentProgram></ZALState>";
    const auto reason = "text beside elements in <CurrentProgram> (at byte " + juce::String ((int) program.find ("stray"))
                        + ")";
    auto processor = makeProcessor();
    juce::String whyNot;
    EXPECT_FALSE (processor->loadProgramFile (writeFileBytes (home.folder().getChildFile ("stray.zalprog"), program), &whyNot));
    EXPECT_EQ (whyNot, reason);

    RouteLog log;
    const auto chunk = stateChunkOf (juce::String (program));
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NE (processor->getCurrentProgramName(), "Stray");
    EXPECT_TRUE (log.text().contains ("host state not restored: " + reason)) << log.text();
}
