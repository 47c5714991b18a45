#include "ProcessorFixture.h"

using namespace zaltest;

namespace
{
struct DataProbe : ZalAudioProcessor::Listener
{
    int dataChanged = 0;
    int modifiedCalls = 0;
    void programDataChanged() override { ++dataChanged; }
    void programModifiedStateChanged (bool) override { ++modifiedCalls; }
};

std::unique_ptr<juce::XmlElement> fxElement (const char* tag, const char* name, const char* parameter,
                                             const char* value)
{
    auto fx = std::make_unique<juce::XmlElement> (tag);
    fx->createNewChildElement ("FxName")->addTextElement (name);
    fx->createNewChildElement ("Parameters")->createNewChildElement (parameter)->addTextElement (value);
    return fx;
}
} // namespace

// Guards against a saved sound coming back different: engine values and
// every effect setting survive a build and apply into another processor.
TEST (ProgramState, BuildAndApplyRoundTrip)
{
    auto source = makeProcessor();
    source->setParameterPlainValue (parameterIndex ("Filter1Frequency"), 6.25f);
    source->setParameterPlainValue (parameterIndex ("Osc2Semi"), 7.0f);
    source->setParameterPlainValue (203, -4.5f);  // phaser Feedback
    source->setParameterPlainValue (211, 0.5f);   // delay 1 Time
    auto state = source->createProgramStateXml();
    ASSERT_NE (state, nullptr);
    EXPECT_TRUE (state->hasTagName ("ZALState"));
    auto* fxProgram = state->getChildByName ("CurrentProgram")->getChildByName ("FXProgram");
    ASSERT_NE (fxProgram, nullptr);
    EXPECT_EQ (fxProgram->getNumChildElements(), 5);
    EXPECT_EQ (fxProgram->getChildByName ("Fx2")->getChildByName ("FxName")->getAllSubText(), "ZAL Delay1");
    EXPECT_EQ (fxProgram->getChildByName ("Fx0")->getChildByName ("Parameters")->getChildByName ("Stereo")
                   ->getAllSubText(),
               "2.50");

    auto target = makeProcessor();
    DataProbe probe;
    target->addListener (&probe);
    target->applyProgramStateXml (*state, true);
    EXPECT_EQ (probe.dataChanged, 1);
    for (int i = 0; i < 227; ++i)
        EXPECT_NEAR (target->getParameterPlainValue (i), source->getParameterPlainValue (i), 0.006f) << i;
    target->removeListener (&probe);
}

// Guards against effect settings being matched by position instead of by the
// effect name they carry, and against preview mode notifying anybody.
TEST (ProgramState, EffectsAreMatchedByNameAndPreviewIsSilent)
{
    auto processor = makeProcessor();
    auto state = processor->createProgramStateXml();
    auto* current = state->getChildByName ("CurrentProgram");
    current->removeChildElement (current->getChildByName ("FXProgram"), true);
    auto* fxProgram = current->createNewChildElement ("FXProgram");
    fxProgram->addChildElement (fxElement ("Anything", "ZAL Reverb", "Size", "1.25").release());
    fxProgram->addChildElement (fxElement ("Other", "ZAL Phaser", "Speed", "3.50").release());
    fxProgram->addChildElement (fxElement ("Fx1", "No Such Effect", "Rate", "9.00").release());
    fxProgram->addChildElement (fxElement ("Fx2", "ZAL Delay1", "NoSuchParameter", "1").release());

    DataProbe probe;
    processor->addListener (&probe);
    const float hostReverbSize = processor->getParameterPlainValue (223);
    const float chorusRate = processor->getEffect (1).getParameter (1);
    processor->applyProgramStateXml (*state, false);
    EXPECT_NEAR (processor->getEffect (4).getParameter (1), 1.25f, 1e-6f);
    EXPECT_NEAR (processor->getEffect (0).getParameter (2), 3.5f, 1e-6f);
    EXPECT_EQ (processor->getEffect (1).getParameter (1), chorusRate);
    EXPECT_EQ (processor->getParameterPlainValue (223), hostReverbSize) << "preview reached the host";
    EXPECT_EQ (probe.dataChanged, 0);
    EXPECT_EQ (probe.modifiedCalls, 0);
    processor->removeListener (&probe);
}

// Guards against a program without effect settings keeping the previous
// program's effects: it gets the defaults with every effect bypassed, in the
// effects themselves and in what reaches the host, even in preview.
TEST (ProgramState, ProgramWithoutEffectsGetsDefaultsAllBypassed)
{
    auto processor = makeProcessor();
    processor->setParameterPlainValue (223, 9.0f);
    auto state = processor->createProgramStateXml();
    auto* current = state->getChildByName ("CurrentProgram");
    current->removeChildElement (current->getChildByName ("FXProgram"), true);

    processor->applyProgramStateXml (*state, false);
    for (int base : { 200, 206, 210, 216, 222 })
        EXPECT_EQ (processor->getParameterPlainValue (base), 1.0f) << base;
    for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
        EXPECT_EQ (processor->getEffect (e).getParameter (0), 1.0f) << processor->getEffect (e).name;
    EXPECT_NEAR (processor->getEffect (4).getParameter (1), 7.0f, 1e-6f);
    EXPECT_NEAR (processor->getEffect (3).getParameter (1), 0.25f, 1e-6f);
    EXPECT_NEAR (processor->getEffect (2).getParameter (3), 15000.0f, 1e-3f);
}

// Guards against program fields read from broken documents.
TEST (ProgramState, ProgramFields)
{
    auto processor = makeProcessor();
    auto state = processor->createProgramStateXml();
    auto* name = state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name");
    name->deleteAllChildElements();
    EXPECT_EQ (ZalAudioProcessor::getProgramField (*state, "Name"), "");
    name->addTextElement ("Brass");
    EXPECT_EQ (ZalAudioProcessor::getProgramField (*state, "Name"), "Brass");
    EXPECT_EQ (ZalAudioProcessor::getProgramField (*state, "Nothing"), "(Error: Invalid Data)");
    EXPECT_EQ (ZalAudioProcessor::getProgramField (juce::XmlElement ("ZALState"), "Name"), "(Error: Invalid Data)");
}

// Guards against the engine taking a program otherwise than from the whole
// document's text, as it always did: it is now given the program without its
// texts, which are handed over after (a state may carry texts of many
// megabytes). Each document is applied, and read by the engine from its
// whole text in another instance: the programs must be the same.
TEST (ProgramState, TheEngineTakesTheProgramAsFromTheWholeText)
{
    const juce::String head = "<ZALState><CurrentProgram><ZALProgram>";
    const juce::String tail = "</ZALProgram></CurrentProgram></ZALState>";
    const juce::String texts = "<Name>  Lead\rOne  </Name><Author>A<b/>B</Author><Comment><c/>late</Comment><PatchMD5>d1</PatchMD5>";
    const juce::String cases[] = {
        head + texts + "<Parameters><Osc1Sync>On</Osc1Sync><MasterLevel>2.5</MasterLevel><MasterLevel/>"
                       "<MasterLevel>3.5</MasterLevel><Filter1Type><x/>lpf12</Filter1Type><masterlevel>9</masterlevel>"
                       "<Filter1Resonance>" + juce::String::repeatedString (" ", 300) + "1.5</Filter1Resonance></Parameters>" + tail,
        head + "<name>lower</name><Name>Upper</Name><Author/><Comment>c</Comment><Parameters/>" + tail,
        head + "<Name>no digest</Name><Author/><Comment/><Parameters><Osc1Sync>On</Osc1Sync></Parameters>" + tail,
        head + "<Name>no comment</Name><Author/><Parameters><Osc1Sync>On</Osc1Sync></Parameters>" + tail,
        "<Other><CurrentProgram><ZALProgram>" + texts + "<Parameters/></ZALProgram></CurrentProgram></Other>",
        "<ZALState><currentprogram><ZALProgram>" + texts + "<Parameters/></ZALProgram></currentprogram></ZALState>",
    };
    for (const auto& text : cases)
    {
        auto applied = makeProcessor();
        auto reference = makeProcessor();
        auto state = juce::parseXML (text);
        ASSERT_NE (state, nullptr) << text;
        applied->applyProgramStateXml (*state, false);
        reference->getEngine().loadProgramFromXml (state->toString().toRawUTF8());

        const auto& ours = applied->getEngine().program;
        const auto& theirs = reference->getEngine().program;
        EXPECT_EQ (ours.name, theirs.name) << text;
        EXPECT_EQ (ours.author, theirs.author) << text;
        EXPECT_EQ (ours.comment, theirs.comment) << text;
        EXPECT_EQ (ours.patchMD5, theirs.patchMD5) << text;
        for (int i = 0; i < ZalProgram::numValues; ++i)
            EXPECT_EQ (ours.values[i], theirs.values[i]) << text << " value " << i;
    }
}
