#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

#include "engine/ZalProgram.h"
#include "support/HeldFolderWalk.h"

#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace zaltest;

namespace
{
juce::String programFile (const char* rootTag, const juce::String& name)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + rootTag + "><CurrentProgram><ZALProgram><Name>"
           + name + "</Name></ZALProgram></CurrentProgram></" + rootTag + ">";
}

void writeProgram (const juce::File& file, const juce::String& name)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (programFile ("ZALState", name));
}

juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

struct LogCapture : juce::Logger
{
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    // The walk logs from its own thread.
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        lines.add (message);
    }
    juce::String text()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return lines.joinIntoString ("\n");
    }
    std::mutex lock;
    juce::StringArray lines;
};

struct ChangeCounter : ZalAudioProcessor::Listener
{
    explicit ChangeCounter (ZalAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ChangeCounter() override { processor.removeListener (this); }
    void userProgramsChanged() override { ++changes; }
    ZalAudioProcessor& processor;
    int changes = 0;
};

} // namespace

// Guards against files missed for their ending (an exported ".zalprog" was
// never listed), the case of their extension or the depth of their folder,
// files of another kind listed as programs, and oversized or hostile files
// read at all.
TEST (UserPrograms, ScanListsOnlyProgramStates)
{
    ProgramTestHome home ("scan");
    auto sounds = home.soundsFolder();
    ASSERT_TRUE (sounds.getChildFile ("Leads/Deep").createDirectory().wasOk());
    sounds.getChildFile ("Leads/Deep/Capital.XML").replaceWithText (programFile ("ZALState", "Capital"));
    sounds.getChildFile ("Plain.xml").replaceWithText (programFile ("ZALState", "Plain"));
    sounds.getChildFile ("Exported.zalprog").replaceWithText (programFile ("ZALState", "Exported"));
    sounds.getChildFile ("Leads/Shouting.ZALPROG").replaceWithText (programFile ("ZALState", "Shouting"));
    sounds.getChildFile ("Lead.zalprog.bak").replaceWithText (programFile ("ZALState", "Backup"));
    sounds.getChildFile ("lower.xml").replaceWithText (programFile ("zalstate", "Lower"));
    sounds.getChildFile ("notes.txt").replaceWithText (programFile ("ZALState", "Text"));
    sounds.getChildFile ("broken.xml").replaceWithText ("<ZALState><CurrentProgram>");
    sounds.getChildFile ("entities.xml")
        .replaceWithText ("<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + programFile ("ZALState", "Entities").fromFirstOccurrenceOf ("?>", false, false));
    juce::String huge = programFile ("ZALState", "Huge");
    huge = huge.replace ("</Name>", "</Name><Comment>" + juce::String::repeatedString ("x", 2 * 1024 * 1024) + "</Comment>");
    sounds.getChildFile ("huge.xml").replaceWithText (huge);
    // A program of nothing but elements: refused before it is built.
    sounds.getChildFile ("flood.xml").replaceWithText (programFile ("ZALState", "Flood").replace ("</ZALProgram>", juce::String::repeatedString ("<a/>", 5000) + "</ZALProgram>"));
    // A pipe hung the scan; a link to an endless device grew memory until abort.
    ASSERT_EQ (::mkfifo (sounds.getChildFile ("pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (sounds.getChildFile ("Leads/zero.xml"), true));

    LogCapture capture;
    auto processor = makeProcessor();
    ASSERT_TRUE (listUserPrograms (*processor));
    // Each skipped file is named in the log with the reason.
    for (auto* skipped : { "broken.xml", "entities.xml", "huge.xml", "flood.xml", "pipe.xml", "zero.xml", "lower.xml" })
        EXPECT_TRUE (capture.text().contains (juce::String ("/") + skipped + ": ")) << skipped;
    EXPECT_EQ (sorted (userProgramNames (*processor)).joinIntoString (","), "Capital,Exported,Plain,Shouting");
    EXPECT_EQ (processor->getUserProgramName (99), "");
}

// Guards against a symbolic link back up the folder tree making the scan
// run forever (or until memory runs out), and against a folder reached twice
// through links listing its programs twice: a link in the Sounds folder to
// its parent listed every program again, a link further down back to Sounds
// likewise.
TEST (UserPrograms, LinksListEachProgramOnce)
{
    const struct
    {
        const char* link;   // below Sounds
        const char* target; // below Sounds; ".." is its parent
    } cases[] = { { "up", ".." }, { "a/loop", "." }, { "a/again", "a" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        ProgramTestHome home ("links");
        auto sounds = home.soundsFolder();
        ASSERT_TRUE (sounds.getChildFile ("a").createDirectory().wasOk());
        sounds.getChildFile ("One.zalprog").replaceWithText (programFile ("ZALState", "One"));
        sounds.getChildFile ("a/Two.xml").replaceWithText (programFile ("ZALState", "Two"));
        const auto target = juce::String (c.target) == ".." ? sounds.getParentDirectory() : sounds.getChildFile (c.target);
        ASSERT_TRUE (target.createSymbolicLink (sounds.getChildFile (c.link), true));

        auto processor = makeProcessor();
        ASSERT_TRUE (listUserPrograms (*processor));
        EXPECT_EQ (sorted (userProgramNames (*processor)).joinIntoString (","), "One,Two");
    }
}

// Guards against a folder that holds the player's programs beside a link to
// the whole disk (the walk took minutes, before the window and again at each
// browse) or a chain of folders deeper than any player makes: the walk ends
// at its bounds, lists the programs above them, and says in the log what it
// left out. Folders up to 16 levels down are listed, none further.
TEST (UserPrograms, ALinkToTheDiskAndADeepChainEndAtTheirBounds)
{
    ProgramTestHome home ("bounds");
    auto sounds = home.soundsFolder();
    writeProgram (sounds.getChildFile ("Mine.zalprog"), "Mine");
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (sounds.getChildFile ("disk"), true));
    auto folder = sounds;
    for (int depth = 1; depth <= 40; ++depth)
    {
        folder = folder.getChildFile ("d");
        if (depth == 1 || depth == 16 || depth == 17 || depth == 40)
            writeProgram (folder.getChildFile ("Deep " + juce::String (depth) + ".xml"), "Deep " + juce::String (depth));
    }

    LogCapture capture;
    auto processor = makeProcessor();
    ASSERT_TRUE (listUserPrograms (*processor));
    const auto names = userProgramNames (*processor);
    EXPECT_EQ (names[0], "Mine") << "the folder's own programs come first";
    EXPECT_TRUE (names.contains ("Deep 1"));
    EXPECT_FALSE (names.contains ("Deep 17"));
    EXPECT_FALSE (names.contains ("Deep 40"));
    auto once = names;
    once.removeDuplicates (false);
    EXPECT_EQ (once.size(), names.size()) << names.joinIntoString (",");
    EXPECT_TRUE (capture.text().contains ("stopped after 10000 entries")) << capture.text().substring (0, 2000);

    // Without the link, the chain alone: down to the bound and no further.
    sounds.getChildFile ("disk").deleteFile();
    ASSERT_TRUE (listUserPrograms (*processor));
    EXPECT_EQ (sorted (userProgramNames (*processor)).joinIntoString (","), "Deep 1,Deep 16,Mine");
    EXPECT_TRUE (capture.text().contains ("folders more than 16 levels below"));
}

// Guards against a large folder costing each instance whole program trees
// (100 files of 480 KB took 553 MB an instance) or names long enough to
// stall the list's drawing: the list holds each program's name, cut to the
// longest name a program keeps, and the program comes from its file when
// chosen.
TEST (UserPrograms, ALargeFolderIsListedByNameAndAHugeNameIsCut)
{
    ProgramTestHome home ("large");
    auto sounds = home.soundsFolder();
    for (int i = 0; i < 1000; ++i)
        writeProgram (sounds.getChildFile ("Pack " + juce::String (i / 100)).getChildFile (juce::String (i) + ".xml"), "Program " + juce::String (i));
    // A million characters, cut where a character ends, not a byte.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xe5\xa4\x95"), 150)
                          + juce::String::repeatedString ("n", 1000 * 1000 - 150);
    writeProgram (sounds.getChildFile ("Huge.xml"), longName);

    auto processor = makeProcessor();
    ASSERT_TRUE (listUserPrograms (*processor));
    ASSERT_EQ (processor->getNumUserPrograms(), 1001);
    const auto names = userProgramNames (*processor);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (names.contains ("Program " + juce::String (i))) << i;
    const int huge = names.indexOf (longName.substring (0, ZalProgram::maxNameLength));
    ASSERT_GE (huge, 0);
    EXPECT_EQ (processor->getUserProgramFile (huge), sounds.getChildFile ("Huge.xml"));
}

// Guards against the walk running where a host or the player waits: in the
// constructor (a host's plug-in scan waited minutes), or on the message
// thread at a browse. Construction reads no file; a list that asks keeps
// what it has, the walk reads on a thread of its own, and its result comes
// in on the message thread with one notice. A request during a walk is not
// lost: a file added while it runs is in the list once both have ended.
TEST (UserPrograms, TheWalkRunsOffTheMessageThreadAndNeverInConstruction)
{
    ProgramTestHome home ("held");
    auto sounds = home.soundsFolder();
    writeProgram (sounds.getChildFile ("One.xml"), "One");
    writeProgram (sounds.getChildFile ("Two.xml"), "Two");

    HeldFolderWalk held;
    auto processor = makeProcessor();
    EXPECT_EQ (held.readsSoFar(), 0);
    EXPECT_FALSE (processor->isScanningUserPrograms());
    ChangeCounter counter (*processor);

    processor->scanUserProgramFiles();
    ASSERT_TRUE (held.waitForRead());
    EXPECT_TRUE (processor->isScanningUserPrograms());
    EXPECT_EQ (processor->getNumUserPrograms(), 0);
    // The first walk has listed the folder already: only the second finds it.
    writeProgram (sounds.getChildFile ("Three.xml"), "Three");
    processor->scanUserProgramFiles();

    held.release();
    ASSERT_TRUE (listUserPrograms (*processor));
    EXPECT_EQ (sorted (userProgramNames (*processor)).joinIntoString (","), "One,Three,Two");
    EXPECT_FALSE (held.readOnMessageThread());
    EXPECT_GE (counter.changes, 1);
}

// Guards against a list that plays or names what its files no longer hold:
// a file changed since it was listed gives the program it holds now (and its
// row takes that name); a file gone, or turned into something else, applies
// nothing, leaves the list, and the listeners hear of it; a preview of it
// puts back the sound from before browsing.
TEST (UserPrograms, AFileChangedOrGoneBetweenListingAndChoosing)
{
    ProgramTestHome home ("changed");
    auto sounds = home.soundsFolder();
    ASSERT_TRUE (sounds.createDirectory().wasOk());
    std::unique_ptr<juce::XmlElement> state;
    {
        auto source = makeProcessor();
        source->setParameterPlainValue (parameterIndex ("Filter1Resonance"), 7.5f);
        state = source->createProgramStateXml();
    }
    // Whole programs, as the export writes them.
    const auto writeWhole = [&state] (const juce::File& file, const juce::String& name) {
        state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->deleteAllChildElements();
        state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->addTextElement (name);
        ASSERT_TRUE (state->writeTo (file));
    };
    writeWhole (sounds.getChildFile ("Mine.xml"), "Mine");
    writeWhole (sounds.getChildFile ("Renamed.xml"), "Before");
    writeProgram (sounds.getChildFile ("Gone.xml"), "Gone");
    writeProgram (sounds.getChildFile ("Other.xml"), "Other");

    auto processor = makeProcessor();
    ASSERT_TRUE (listUserPrograms (*processor));
    ASSERT_EQ (processor->getNumUserPrograms(), 4);
    const auto row = [&processor] (const char* name) { return userProgramNames (*processor).indexOf (name); };
    ChangeCounter counter (*processor);

    EXPECT_TRUE (processor->applyUserProgram (row ("Mine")));
    EXPECT_EQ (processor->getCurrentProgramName(), "Mine");
    EXPECT_EQ (processor->getParameterPlainValue (parameterIndex ("Filter1Resonance")), 7.5f);
    EXPECT_EQ (counter.changes, 0);

    writeWhole (sounds.getChildFile ("Renamed.xml"), "After");
    const int renamed = row ("Before");
    EXPECT_TRUE (processor->applyUserProgram (renamed));
    EXPECT_EQ (processor->getCurrentProgramName(), "After");
    EXPECT_EQ (processor->getUserProgramName (renamed), "After");
    EXPECT_EQ (counter.changes, 1);

    const auto sound = processor->createProgramStateXml()->toString();
    sounds.getChildFile ("Gone.xml").deleteFile();
    sounds.getChildFile ("Other.xml").replaceWithText ("<Notes>not a program any more</Notes>");
    for (auto* name : { "Gone", "Other" })
    {
        SCOPED_TRACE (name);
        const int count = processor->getNumUserPrograms();
        EXPECT_FALSE (processor->applyUserProgram (row (name)));
        EXPECT_EQ (processor->getNumUserPrograms(), count - 1);
        EXPECT_EQ (row (name), -1);
        EXPECT_EQ (processor->createProgramStateXml()->toString(), sound);
    }
    EXPECT_EQ (counter.changes, 3);
    EXPECT_FALSE (processor->applyUserProgram (5));

    // A preview of a file gone while browsing plays the sound from before.
    writeProgram (sounds.getChildFile ("Gone.xml"), "Gone");
    ASSERT_TRUE (listUserPrograms (*processor));
    processor->storeCompareSnapshot();
    processor->previewProgram (row ("Mine"), true);
    EXPECT_EQ (processor->getParameterPlainValue (parameterIndex ("Filter1Resonance")), 7.5f);
    sounds.getChildFile ("Gone.xml").deleteFile();
    processor->previewProgram (row ("Gone"), true);
    EXPECT_EQ (juce::String::fromUTF8 (processor->getEngine().program.name.c_str()), "After");
    EXPECT_EQ (row ("Gone"), -1);
    processor->restoreCompareSnapshot (false);
}

// Guards against an instance deleted while its walk runs (a host removes the
// plug-in just after the Folder tab showed): the walk ends at its next file
// and its result never reaches the deleted list: one deleted as its walk
// starts, one while its walk is held at a file.
TEST (UserPrograms, DeletingTheInstanceDuringAWalkIsSafe)
{
    ProgramTestHome home ("teardown");
    auto sounds = home.soundsFolder();
    for (int i = 0; i < 50; ++i)
        writeProgram (sounds.getChildFile (juce::String (i) + ".xml"), "Program " + juce::String (i));
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (sounds.getChildFile ("disk"), true));

    makeProcessor()->scanUserProgramFiles();
    {
        HeldFolderWalk held;
        auto processor = makeProcessor();
        processor->scanUserProgramFiles();
        ASSERT_TRUE (held.waitForRead());
        std::thread releaser ([&held] { held.release(); });
        processor.reset();
        releaser.join();
    }
    // A message either list left would run here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
