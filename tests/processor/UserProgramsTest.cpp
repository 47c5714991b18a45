#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace zaltest;

namespace
{
juce::String programFile (const char* rootTag, const char* name)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + rootTag + "><CurrentProgram><ZALProgram><Name>"
           + name + "</Name></ZALProgram></CurrentProgram></" + rootTag + ">";
}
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
    // A pipe hung the scan; a link to an endless device grew memory until abort.
    ASSERT_EQ (::mkfifo (sounds.getChildFile ("pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (sounds.getChildFile ("Leads/zero.xml"), true));

    struct Capture : juce::Logger
    {
        juce::StringArray lines;
        void logMessage (const juce::String& message) override { lines.add (message); }
    } capture;
    juce::Logger::setCurrentLogger (&capture);
    auto processor = makeProcessor();
    juce::Logger::setCurrentLogger (nullptr);
    // Each skipped file is named in the log with the reason.
    for (auto* skipped : { "broken.xml", "entities.xml", "huge.xml", "pipe.xml", "zero.xml", "lower.xml" })
        EXPECT_TRUE (capture.lines.joinIntoString ("\n").contains (juce::String ("/") + skipped + ": ")) << skipped;
    juce::StringArray names;
    for (int i = 0; i < processor->getNumUserPrograms(); ++i)
        names.add (processor->getUserProgramName (i));
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "Capital,Exported,Plain,Shouting");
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
        juce::StringArray names;
        for (int i = 0; i < processor->getNumUserPrograms(); ++i)
            names.add (processor->getUserProgramName (i));
        names.sort (false);
        EXPECT_EQ (names.joinIntoString (","), "One,Two");
    }
}

// Guards against a user program applied without telling the views, or an
// index past the end doing anything.
TEST (UserPrograms, ApplyUserProgram)
{
    ProgramTestHome home ("apply");
    {
        auto source = makeProcessor();
        source->setParameterPlainValue (parameterIndex ("Filter1Resonance"), 7.5f);
        source->getEngine().setProgramName ("Mine");
        source->createProgramStateXml()->writeTo (home.soundsFolder().getChildFile ("Mine.xml"));
    }
    auto processor = makeProcessor();
    ASSERT_EQ (processor->getNumUserPrograms(), 1);
    processor->applyUserProgram (5);
    EXPECT_NE (processor->getCurrentProgramName(), "Mine");
    processor->applyUserProgram (0);
    EXPECT_EQ (processor->getCurrentProgramName(), "Mine");
    EXPECT_EQ (processor->getParameterPlainValue (parameterIndex ("Filter1Resonance")), 7.5f);
}
