// A program's name, author and comment at and past their limits, through
// every route that takes them in and every file that writes them out.
#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

#include "processor/OutsideXml.h"
#include "processor/XmlDocumentText.h"

#include <cstring>

using namespace zaltest;

namespace
{
// One piece of a text: its bytes in a document, and the characters the
// reader takes from them.
struct Piece
{
    const char* what;
    std::string inDocument;
    juce::String read;
};

const auto replacement = juce::String::fromUTF8 ("\xef\xbf\xbd");

const Piece worstPieces[] = {
    { "quotes", "\"", "\"" },
    { "Japanese", "\xe5\xa4\x95\xe6\x9a\xae", juce::String::fromUTF8 ("\xe5\xa4\x95\xe6\x9a\xae") },
    { "emoji", "\xf0\x9f\x8e\xb7", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb7") },
    { "malformed bytes", "\xff\xc3", replacement + replacement },
    { "control characters", "a\x01\x1b\x7f", juce::String::fromUTF8 ("a\x7f") },
    { "ampersands", "&amp;", "&" },
    { "less-than signs", "&lt;", "<" },
    { "CDATA ends", "]]&gt;", "]]>" },
    { "CRs from references", "&#13;x", "\rx" },
    { "all of them", "\"\xe5\xa4\x95\xf0\x9f\x8e\xb7\xff\x01&amp;&lt;]]&gt;&#13;.",
      "\"" + juce::String::fromUTF8 ("\xe5\xa4\x95\xf0\x9f\x8e\xb7") + replacement + "&<]]>\r." },
};

// A text of exactly `length` characters as read: 'a's, then the piece repeated.
struct Text
{
    std::string inDocument;
    juce::String read;
};

Text textOf (const Piece& piece, int length)
{
    const int pieceLength = piece.read.length();
    const int repeats = length / pieceLength;
    const auto padding = std::string ((size_t) (length - repeats * pieceLength), 'a');
    Text text { padding, juce::String (padding) };
    for (int i = 0; i < repeats; ++i)
        text.inDocument += piece.inDocument;
    text.read += juce::String::repeatedString (piece.read, repeats);
    return text;
}

struct Texts
{
    Text name, author, comment;
};

// The processor's own program state as a document, its name, author and
// comment being the given texts; its digest is that of its sound, so a write
// to the bank keeps its author.
std::string programDocument (ZalAudioProcessor& processor, const Texts& texts)
{
    auto state = processor.createProgramStateXml();
    auto* program = state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
    for (auto* tag : { "Name", "Author", "Comment" })
    {
        program->getChildByName (tag)->deleteAllChildElements();
        program->getChildByName (tag)->addTextElement (juce::String ("@") + tag + "@");
    }
    ZalAudioProcessor::updatePatchMD5 (*state);
    auto document = zal::xmlDocumentText (*state).toStdString();
    const std::pair<const char*, const Text*> fields[] { { "@Name@", &texts.name }, { "@Author@", &texts.author },
                                                         { "@Comment@", &texts.comment } };
    for (const auto& [tag, text] : fields)
        document.replace (document.find (tag), std::strlen (tag), text->inDocument);
    return document;
}

juce::MemoryBlock stateChunkOfBytes (const std::string& document)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) document.size());
    out.write (document.data(), document.size());
    out.writeByte (0);
    out.flush();
    return block;
}

juce::String authorOf (ZalAudioProcessor& processor)
{
    return juce::String::fromUTF8 (processor.getEngine().program.author.c_str());
}

// Cut where the program cuts it: after its first `limit` characters.
struct Expected
{
    juce::String name, author, comment;
};

Expected cutTexts (const Texts& texts)
{
    return { texts.name.read.substring (0, ZalProgram::maxNameLength),
             texts.author.read.substring (0, ZalProgram::maxAuthorLength),
             texts.comment.read.substring (0, ZalProgram::maxCommentLength) };
}

::testing::AssertionResult holds (ZalAudioProcessor& processor, const Expected& expected)
{
    const auto name = processor.getCurrentProgramName();
    const auto author = authorOf (processor);
    const auto comment = processor.getProgramComment();
    if (name == expected.name && author == expected.author && comment == expected.comment)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "name " << name.length() << " characters (" << (name == expected.name)
                                         << "), author " << author.length() << " (" << (author == expected.author)
                                         << "), comment " << comment.length() << " (" << (comment == expected.comment) << ")";
}

struct Case
{
    std::string what;
    Texts texts;
};

// Each piece with every text at its limit, and past it.
std::vector<Case> worstCases()
{
    std::vector<Case> cases;
    for (const auto& piece : worstPieces)
        for (int past : { 0, 9 })
            cases.push_back ({ std::string (piece.what) + (past == 0 ? " at the limits" : " past the limits"),
                               { textOf (piece, ZalProgram::maxNameLength + past),
                                 textOf (piece, ZalProgram::maxAuthorLength + past),
                                 textOf (piece, ZalProgram::maxCommentLength + past) } });
    return cases;
}
} // namespace

// Guards against a program file whose texts the program keeps whole (a
// 6.3 MB name of quotes made a 39 MB bank) or writes otherwise than it read
// them (a CR from "&#13;" became LF, a quote 6 bytes, each Japanese
// character 8): each worst text, at its limit and past it, is imported,
// written to the bank and read back by the next start as it was cut.
TEST (ProgramTexts, WorstTextsComeBackAsCutThroughImportBankAndNextStart)
{
    ProgramTestHome home ("worst-texts");
    const auto cases = worstCases();
    std::vector<Expected> expected;
    {
        auto processor = makeProcessor();
        for (size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE (cases[i].what);
            const auto file = home.folder().getChildFile ("import.zalprog");
            const auto document = programDocument (*processor, cases[i].texts);
            ASSERT_TRUE (file.replaceWithData (document.data(), document.size()));
            juce::String whyNot;
            ASSERT_TRUE (processor->loadProgramFile (file, &whyNot)) << whyNot;
            expected.push_back (cutTexts (cases[i].texts));
            EXPECT_TRUE (holds (*processor, expected.back()));
            ASSERT_TRUE (processor->writeProgramToBank ((int) i));
        }
    }

    auto next = makeProcessor();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        EXPECT_EQ (next->getProgramName ((int) i), expected[i].name);
        next->setCurrentProgram ((int) i);
        EXPECT_TRUE (holds (*next, expected[i]));
    }
    EXPECT_LT (home.bankFile().getSize(), 3 * 1024 * 1024);
}

// Guards against a program of the Sounds folder bringing its texts whole
// when the player applies it.
TEST (ProgramTexts, SoundsFolderProgramIsCutWhenApplied)
{
    ProgramTestHome home ("sounds-texts");
    const Texts texts { textOf (worstPieces[1], 1000), textOf (worstPieces[2], 1000), textOf (worstPieces[0], 10000) };
    {
        auto source = makeProcessor();
        const auto document = programDocument (*source, texts);
        ASSERT_TRUE (home.soundsFolder().createDirectory());
        ASSERT_TRUE (home.soundsFolder().getChildFile ("Long.zalprog").replaceWithData (document.data(), document.size()));
    }
    auto processor = makeProcessor();
    ASSERT_TRUE (listUserPrograms (*processor));
    ASSERT_EQ (processor->getNumUserPrograms(), 1);
    processor->applyUserProgram (0);
    EXPECT_TRUE (holds (*processor, cutTexts (texts)));
}

// Guards against a host's state whose texts the plug-in keeps whole (a
// 13.5 MB comment of Japanese made the plug-in's own state 36 MB, refused
// when the project reopened) or gives back otherwise: taken in, given out and
// taken in again, each worst text is as it was cut, and the state given out
// the second time is the first one.
TEST (ProgramTexts, WorstTextsComeBackAsCutThroughStateOutAndIn)
{
    auto cases = worstCases();
    const auto ja = std::string ("\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c");
    cases.push_back ({ "a comment of 13.5 MB of Japanese",
                       { textOf (worstPieces[1], 10), textOf (worstPieces[1], 10),
                         { std::string(), {} } } });
    auto& huge = cases.back().texts.comment;
    for (size_t i = 0; i < 13500000 / ja.size(); ++i)
        huge.inDocument += ja;
    huge.read = juce::String::fromUTF8 (huge.inDocument.data(), ZalProgram::maxCommentLength * 3);

    auto first = makeProcessor();
    auto second = makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto expected = cutTexts (c.texts);
        const auto chunk = stateChunkOfBytes (programDocument (*first, c.texts));
        first->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_TRUE (holds (*first, expected));

        juce::MemoryBlock given;
        first->getStateInformation (given);
        EXPECT_LT (given.getSize(), (size_t) 64 * 1024);
        second->setStateInformation (given.getData(), (int) given.getSize());
        EXPECT_TRUE (holds (*second, expected));
        juce::MemoryBlock givenAgain;
        second->getStateInformation (givenAgain);
        EXPECT_TRUE (givenAgain == given);
    }
}

// Guards against a bank an earlier version wrote, with texts of any length,
// being kept so (the list then draws a name of a million characters, and the
// bank may never fit its file again): texts are cut when the bank is read, so
// the list, the sound loaded from it and the bank written back hold them cut.
TEST (ProgramTexts, OldBankIsCutWhenReadAndWrittenBackCut)
{
    ProgramTestHome home ("old-bank");
    const auto ja = juce::String::fromUTF8 ("\xe5\xa4\x95");
    const auto longName = juce::String::repeatedString (ja, 1000);
    const auto longComment = juce::String::repeatedString (ja + "\"", 100000);
    {
        auto processor = makeProcessor();
        auto* program = processor->getProgramBank()->getChildElement (9)->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
        const std::pair<const char*, juce::String> fields[] { { "Name", longName }, { "Author", longName },
                                                              { "Comment", longComment }, { "PatchMD5", longName } };
        for (const auto& [tag, text] : fields)
        {
            program->getChildByName (tag)->deleteAllChildElements();
            program->getChildByName (tag)->addTextElement (text);
        }
        // As an earlier version wrote it: JUCE's writer, every character a reference.
        const auto old = processor->getProgramBank()->toString();
        ASSERT_GT (old.getNumBytesAsUTF8(), (size_t) 2 * 1024 * 1024);
        ASSERT_TRUE (home.bankFile().replaceWithText (old));
    }

    auto processor = makeProcessor();
    const Expected cut { longName.substring (0, ZalProgram::maxNameLength), longName.substring (0, ZalProgram::maxAuthorLength),
                         longComment.substring (0, ZalProgram::maxCommentLength) };
    EXPECT_EQ (processor->getProgramName (9), cut.name);
    processor->setCurrentProgram (9);
    EXPECT_TRUE (holds (*processor, cut));
    EXPECT_EQ (processor->getEngine().program.patchMD5.size(), (size_t) ZalProgram::maxPatchDigestLength * 3);

    ASSERT_TRUE (processor->saveProgramBank());
    EXPECT_LT (home.bankFile().getSize(), 2 * 1024 * 1024);
    const auto reread = zal::parseOutsideXml (home.bankFile());
    ASSERT_NE (reread.element, nullptr) << reread.error;
    auto* program = reread.element->getChildElement (9)->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
    EXPECT_EQ (program->getChildByName ("Name")->getAllSubText(), cut.name);
    EXPECT_EQ (program->getChildByName ("Comment")->getAllSubText(), cut.comment);
}

// Guards against the program writing a bank its next start would move aside
// as unreadable (the player then meets the factory programs): a bank that
// would not read back within its cap is not written, each route that writes
// it says so, and the file on disk stays as it was. Such a bank can only come
// from a file: here one whose attribute holds 7 MB of line ends, which a
// reader keeps only as references (5 bytes each).
TEST (ProgramTexts, BankThatWouldNotReadBackIsNotWritten)
{
    ProgramTestHome home ("bank-past-cap");
    {
        auto processor = makeProcessor();
        processor->getProgramBank()->getChildElement (5)->setAttribute ("note", "@");
        auto text = processor->getProgramBank()->toString().toStdString();
        text.replace (text.find ("\"@\""), 3, "\"" + std::string (7 * 1024 * 1024, '\n') + "\"");
        ASSERT_TRUE (home.bankFile().replaceWithData (text.data(), text.size()));
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (home.bankFile().loadFileAsData (before));

    struct Log : juce::Logger
    {
        Log() { juce::Logger::setCurrentLogger (this); }
        ~Log() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { text << message << "\n"; }
        juce::String text;
    } log;
    auto processor = makeProcessor();
    ASSERT_EQ (processor->getProgramBank()->getChildElement (5)->getStringAttribute ("note").length(), 7 * 1024 * 1024);

    EXPECT_FALSE (processor->writeProgramToBank (3));
    EXPECT_FALSE (processor->saveProgramBank());
    bool saved = true;
    juce::SparseSet<int> first;
    first.addRange ({ 0, 1 });
    processor->movePrograms (first, 4, &saved);
    EXPECT_FALSE (saved);
    juce::MemoryBlock after;
    ASSERT_TRUE (home.bankFile().loadFileAsData (after));
    EXPECT_TRUE (after == before) << "the bank file changed";
    EXPECT_TRUE (log.text.contains ("program bank not saved: it would not read back: document too large")) << log.text;

    // The factory programs replace it.
    EXPECT_TRUE (processor->restoreFactoryPrograms());
    EXPECT_TRUE (processor->writeProgramToBank (3));
}

// Guards against a text typed, renamed or set by the host past its limit
// being kept whole, or cut inside a character: each setter cuts.
TEST (ProgramTexts, TypedAndRenamedTextsAreCutOnACharacterBoundary)
{
    ProgramTestHome home ("typed-texts");
    const auto emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb7");
    const auto longText = juce::String::repeatedString (emoji, ZalProgram::maxCommentLength + 1);
    auto processor = makeProcessor();

    processor->setCurrentProgramName (longText);
    EXPECT_EQ (processor->getCurrentProgramName(), longText.substring (0, ZalProgram::maxNameLength));
    processor->setProgramAuthor (longText);
    EXPECT_EQ (authorOf (*processor), longText.substring (0, ZalProgram::maxAuthorLength));
    processor->setProgramComment (longText);
    EXPECT_EQ (processor->getProgramComment(), longText.substring (0, ZalProgram::maxCommentLength));

    // A rename in the list reaches the bank entry and, for the current program, the sound.
    processor->setCurrentProgram (6);
    processor->changeProgramName (6, longText);
    EXPECT_EQ (processor->getProgramName (6), longText.substring (0, ZalProgram::maxNameLength));
    EXPECT_EQ (processor->getCurrentProgramName(), longText.substring (0, ZalProgram::maxNameLength));
    processor->changeProgramName (7, longText);
    EXPECT_EQ (processor->getProgramName (7), longText.substring (0, ZalProgram::maxNameLength));

    // The user name becomes the author of a changed sound written to the bank.
    processor->setUserName (longText);
    processor->setParameterPlainValue (parameterIndex ("Filter1Frequency"), 1234.0f);
    ASSERT_TRUE (processor->writeProgramToBank (8));
    processor->setCurrentProgram (8);
    EXPECT_EQ (authorOf (*processor), longText.substring (0, ZalProgram::maxAuthorLength));
    processor->setUserName ({});
}
