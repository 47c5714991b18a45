/*
 * Checks the digest of a program state against a separate Python script, and against edits that
 * must or must not change it. The first test works on one tree throughout, so each comparison
 * builds on the edits before it; it needs python3 and the ZAL_SOURCE_DIR variable. The second test
 * needs neither and follows the stored digest element as it is inserted, replaced and, once its
 * anchor is gone, left alone.
 */
#include "ProcessorFixture.h"

using namespace zaltest;

namespace
{
// The digest as tests/processor/patch_md5.py computes it, with Python's own
// XML reader and hashlib.
juce::String independentDigest (const juce::XmlElement& state)
{
    juce::TemporaryFile file (".xml");
    EXPECT_TRUE (state.writeTo (file.getFile()));
    const auto script = juce::File (juce::SystemStats::getEnvironmentVariable ("ZAL_SOURCE_DIR", {}))
                            .getChildFile ("tests/processor/patch_md5.py");
    juce::ChildProcess python;
    EXPECT_TRUE (python.start (juce::StringArray { "python3", script.getFullPathName(), file.getFile().getFullPathName() }));
    // Reading the output waits until the script has finished, so the exit code is asked for
    // afterwards. The output is also the failure message, which shows what the script printed.
    const auto out = python.readAllProcessOutput().trim();
    EXPECT_EQ (python.getExitCode(), 0u) << out;
    return out;
}

// The element returned still belongs to the state. No step of the path is checked for null, so the
// state must hold a complete program.
juce::XmlElement* programChild (juce::XmlElement& state, const char* tag)
{
    return state.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName (tag);
}

// The old children go first because addTextElement appends: without that, the new text would be
// joined to the old.
void setText (juce::XmlElement* element, const juce::String& text)
{
    element->deleteAllChildElements();
    element->addTextElement (text);
}
} // namespace

// Guards against the digest drifting from its definition, and against name,
// author or comment edits making a program look like another sound.
TEST (PatchDigest, MatchesAnIndependentImplementationAndIgnoresTexts)
{
    if (juce::SystemStats::getEnvironmentVariable ("ZAL_SOURCE_DIR", {}).isEmpty())
        GTEST_SKIP() << "run through ctest";

    auto processor = makeProcessor();
    processor->setParameterPlainValue (parameterIndex ("Filter1Frequency"), 6.25f);
    processor->setParameterPlainValue (224, 3.5f);
    auto state = processor->createProgramStateXml();
    ASSERT_NE (state, nullptr);

    const auto digest = ZalAudioProcessor::computePatchMD5 (*state);
    EXPECT_EQ (digest.length(), 32);
    EXPECT_TRUE (digest.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (digest, independentDigest (*state));

    setText (programChild (*state, "Name"), "Another name");
    setText (programChild (*state, "Author"), "Someone");
    setText (programChild (*state, "Comment"), "Line one\nline two");
    EXPECT_EQ (ZalAudioProcessor::computePatchMD5 (*state), digest);

    // Place-holder rows never count; an effect's name does.
    auto* parameters = programChild (*state, "Parameters");
    // Changing p's own children leaves the list being walked intact.
    for (auto* p : parameters->getChildIterator())
        if (p->getTagName().contains ("Dummy"))
        {
            setText (p, "123.00");
            break;
        }
    EXPECT_EQ (ZalAudioProcessor::computePatchMD5 (*state), digest);

    auto* fx4 = state->getChildByName ("CurrentProgram")->getChildByName ("FXProgram")->getChildByName ("Fx4");
    setText (fx4->getChildByName ("FxName"), "ZAL Reverb2");
    EXPECT_NE (ZalAudioProcessor::computePatchMD5 (*state), digest);
    // Asking the script again shows that both sides take the new effect name in the same way, not
    // just that the digest moved.
    EXPECT_EQ (ZalAudioProcessor::computePatchMD5 (*state), independentDigest (*state));

    // Effect elements with made-up tags contribute nothing.
    fx4->setTagName ("Reverb");
    auto withoutFx4 = ZalAudioProcessor::computePatchMD5 (*state);
    // This deletes the element, so fx4 must not be used afterwards. An equal digest with and
    // without it proves that the renamed element added nothing.
    state->getChildByName ("CurrentProgram")->getChildByName ("FXProgram")->removeChildElement (fx4, true);
    EXPECT_EQ (ZalAudioProcessor::computePatchMD5 (*state), withoutFx4);
}

// Guards against the digest being written in the wrong place or into a
// document that is not a complete program.
TEST (PatchDigest, UpdateInsertsAfterCommentOrLeavesTheDocumentAlone)
{
    auto processor = makeProcessor();
    auto state = processor->createProgramStateXml();
    auto* program = state->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
    // With no stored digest left, the update has to insert one, which makes its position testable.
    program->removeChildElement (program->getChildByName ("PatchMD5"), true);

    const auto digest = ZalAudioProcessor::updatePatchMD5 (*state);
    // Computed after the insertion, so equality also shows that the stored digest does not feed
    // into itself.
    EXPECT_EQ (digest, ZalAudioProcessor::computePatchMD5 (*state));
    juce::StringArray order;
    for (auto* child : program->getChildIterator())
        order.add (child->getTagName());
    EXPECT_EQ (order.joinIntoString (","), "Name,Author,Comment,PatchMD5,Parameters");
    EXPECT_EQ (ZalAudioProcessor::readPatchMD5 (*state), digest);

    // Updating again replaces, never duplicates.
    ZalAudioProcessor::updatePatchMD5 (*state);
    int count = 0;
    for (auto* child : program->getChildIterator())
        count += child->hasTagName ("PatchMD5") ? 1 : 0;
    EXPECT_EQ (count, 1);

    // The digest from the earlier updates is still in the tree, so the text comparison below would
    // also catch it being removed or rewritten.
    program->removeChildElement (program->getChildByName ("Comment"), true);
    const auto before = state->toString();
    EXPECT_EQ (ZalAudioProcessor::updatePatchMD5 (*state), "");
    EXPECT_EQ (state->toString(), before);

    juce::XmlElement empty ("ZALState");
    EXPECT_EQ (ZalAudioProcessor::computePatchMD5 (empty), "");
    EXPECT_EQ (ZalAudioProcessor::readPatchMD5 (empty), "");
}
