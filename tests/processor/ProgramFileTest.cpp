#include "ProcessorFixture.h"

#include <sys/stat.h>

using namespace zaltest;

namespace
{
// A scratch folder in the test HOME, emptied for every test.
struct ProgramFileTest : ::testing::Test
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("program-files");

    void SetUp() override
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // An exported program: another processor's state with its own name and sound.
    juce::File exportProgram (const juce::String& programName, float cutoff, float phaserFeedback)
    {
        auto source = makeProcessor();
        source->setParameterPlainValue (parameterIndex ("Filter1Frequency"), cutoff);
        source->setParameterPlainValue (203, phaserFeedback);
        auto state = source->createProgramStateXml();
        state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")
            ->deleteAllChildElements();
        state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")
            ->addTextElement (programName);
        auto file = folder.getChildFile (programName + ".zalprog");
        file.replaceWithText (state->toString());
        return file;
    }
};

juce::File pipeAt (const juce::File& file)
{
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

juce::File linkTo (const char* target, const juce::File& link)
{
    juce::File (target).createSymbolicLink (link, true);
    return link;
}

std::vector<float> allValues (ZalAudioProcessor& processor)
{
    std::vector<float> values;
    for (int i = 0; i < processor.getNumHostParameters(); ++i)
        values.push_back (processor.getParameterPlainValue (i));
    return values;
}
} // namespace

// Guards against a loaded file moving the host's program index or rewriting
// the bank entry, and against the sound or its name not arriving.
TEST_F (ProgramFileTest, LoadsSoundAndNameButKeepsBankAndIndex)
{
    auto processor = makeProcessor();
    processor->setCurrentProgram (3);
    const auto bankName = processor->getProgramName (3);
    const auto file = exportProgram ("Loaded From File", 6.25f, -4.5f);

    ASSERT_TRUE (processor->loadProgramFile (file));

    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (processor->getProgramName (3), bankName);
    EXPECT_EQ (juce::String::fromUTF8 (processor->getEngine().program.name.c_str()), "Loaded From File");
    EXPECT_NEAR (processor->getParameterPlainValue (parameterIndex ("Filter1Frequency")), 6.25f, 0.006f);
    EXPECT_NEAR (processor->getParameterPlainValue (203), -4.5f, 0.006f);
    // The snapshot of the bank entry stays: the loaded sound counts as modified.
    EXPECT_TRUE (processor->isProgramModified());
}

// Guards against a missing, unreadable or hostile file changing the sound,
// and against a failure being reported as success or without a reason.
TEST_F (ProgramFileTest, RefusedFilesChangeNothingAndSayWhy)
{
    auto processor = makeProcessor();
    processor->setParameterPlainValue (parameterIndex ("Filter1Frequency"), 5.5f);
    const auto before = allValues (*processor);
    const auto name = juce::String::fromUTF8 (processor->getEngine().program.name.c_str());

    const juce::File cases[] = {
        folder.getChildFile ("missing.zalprog"),
        folder, // a folder, not a file
        write ("empty.zalprog", {}),
        write ("text.zalprog", "just some words"),
        write ("truncated.zalprog", "<ZALState><CurrentProgram><ZALProgram><Name>x</Na"),
        write ("entity.zalprog", "<!DOCTYPE x [<!ENTITY z \"&amp;&amp;&amp;\">]><ZALState>&z;</ZALState>"),
        // A pipe once hung the load; a link to an endless device grew memory until abort.
        pipeAt (folder.getChildFile ("pipe.zalprog")),
        linkTo ("/dev/zero", folder.getChildFile ("zero.zalprog")),
    };
    for (const auto& file : cases)
    {
        juce::String whyNot;
        EXPECT_FALSE (processor->loadProgramFile (file, &whyNot)) << file.getFileName();
        EXPECT_TRUE (whyNot.isNotEmpty()) << file.getFileName();
    }
    EXPECT_EQ (allValues (*processor), before);
    EXPECT_EQ (juce::String::fromUTF8 (processor->getEngine().program.name.c_str()), name);
}

// Guards against XML that is no program wiping the sound: it is accepted as
// a document, and the engine keeps its program.
TEST_F (ProgramFileTest, XmlOfAnotherKindKeepsTheSound)
{
    auto processor = makeProcessor();
    processor->setParameterPlainValue (parameterIndex ("Filter1Frequency"), 5.5f);
    const auto before = allValues (*processor);

    EXPECT_TRUE (processor->loadProgramFile (write ("other.xml", "<Shopping><Item>milk</Item></Shopping>")));
    EXPECT_EQ (allValues (*processor), before);
}
