#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

using namespace zaltest;

namespace
{
struct CurrentProgramProbe : ZalAudioProcessor::Listener
{
    juce::StringArray calls;
    void currentProgramChanged (int index) override { calls.add ("program " + juce::String (index)); }
    void programDataChanged() override { calls.add ("data"); }
    // Each host parameter set while a program loads announces the state too:
    // only the count and the last one matter.
    void programModifiedStateChanged (bool modified) override
    {
        ++modifiedCalls;
        lastModified = modified;
    }
    int modifiedCalls = 0;
    bool lastModified = true;
    void programNameChanged (int index) override { calls.add ("name " + juce::String (index)); }
};

float value (ZalAudioProcessor& p, const char* identifier)
{
    return p.getParameterPlainValue (parameterIndex (identifier));
}
} // namespace

// Guards against a program change that notifies in the wrong order or not
// at all, and against refused changes (browsing, out of range) that still
// load or notify.
TEST (CurrentProgram, SelectionNotifiesAndRefusals)
{
    ProgramTestHome home ("select");
    auto processor = makeProcessor();
    CurrentProgramProbe probe;
    processor->addListener (&probe);

    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (probe.calls.joinIntoString (","), "data,program 3,data");
    EXPECT_FALSE (probe.lastModified);
    EXPECT_EQ (processor->getCurrentProgramName(), processor->getProgramName (3));

    probe.calls.clear();
    probe.modifiedCalls = 0;
    processor->setCurrentProgram (128);
    processor->setCurrentProgram (-1);
    processor->storeCompareSnapshot();
    processor->setCurrentProgram (5);
    processor->restoreCompareSnapshot (false);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_TRUE (probe.calls.isEmpty()) << probe.calls.joinIntoString (",");
    EXPECT_EQ (probe.modifiedCalls, 0);
    processor->removeListener (&probe);
}

// Guards against an entry without a digest staying without one, or the
// bank file being rewritten just because a program was selected.
TEST (CurrentProgram, MissingDigestIsFilledInMemoryOnly)
{
    ProgramTestHome home ("digest");
    auto processor = makeProcessor();
    auto* entry = processor->getProgramBank()->getChildElement (4);
    auto* program = entry->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
    program->removeChildElement (program->getChildByName ("PatchMD5"), true);
    const auto fileBefore = home.bankFile().loadFileAsString();

    processor->setCurrentProgram (4);
    EXPECT_EQ (ZalAudioProcessor::readPatchMD5 (*entry), ZalAudioProcessor::computePatchMD5 (*entry));
    EXPECT_EQ (home.bankFile().loadFileAsString(), fileBefore);
}

// Guards against the modified flag sticking after a knob returns to its
// loaded value, and against renames that do not count (or count forever).
TEST (CurrentProgram, ModifiedFollowsValuesAndName)
{
    ProgramTestHome home ("modified");
    auto processor = makeProcessor();
    processor->setCurrentProgram (1);
    const auto loaded = value (*processor, "Filter1Frequency");
    const auto name = processor->getCurrentProgramName();

    processor->setParameterPlainValue (parameterIndex ("Filter1Frequency"), loaded + 1.0f);
    processor->applyPendingChanges();
    EXPECT_TRUE (processor->isProgramModified());
    processor->setParameterPlainValue (parameterIndex ("Filter1Frequency"), loaded);
    processor->applyPendingChanges();
    EXPECT_FALSE (processor->updateModifiedState());

    const bool storedBefore = processor->isCurrentProgramStored();
    processor->changeProgramName (1, "Renamed");
    EXPECT_TRUE (processor->isProgramModified());
    EXPECT_EQ (processor->isCurrentProgramStored(), storedBefore);
    processor->changeProgramName (1, name);
    EXPECT_FALSE (processor->isProgramModified());

    CurrentProgramProbe probe;
    processor->addListener (&probe);
    processor->changeProgramName (200, "Nowhere");
    EXPECT_EQ (probe.calls.joinIntoString (","), "name 200");
    processor->removeListener (&probe);
}

// Guards against browsing leaving a previewed sound behind: cancel brings
// back the sound, the host parameters and the modified state of before.
TEST (CurrentProgram, CancelAfterPreviewsRestoresSound)
{
    ProgramTestHome home ("cancel");
    auto processor = makeProcessor();
    processor->setCurrentProgram (2);
    processor->setParameterPlainValue (parameterIndex ("Filter1Resonance"), 9.5f);
    processor->applyPendingChanges();
    ASSERT_TRUE (processor->isProgramModified());
    const auto before = processor->createProgramStateXml();

    processor->storeCompareSnapshot();
    processor->previewProgram (16, false);
    processor->previewProgram (17, false);
    EXPECT_EQ (processor->getCurrentProgramName(), processor->getProgramName (2));
    processor->restoreCompareSnapshot (true);

    EXPECT_TRUE (processor->createProgramStateXml()->isEquivalentTo (before.get(), false));
    EXPECT_EQ (value (*processor, "Filter1Resonance"), 9.5f);
    EXPECT_TRUE (processor->updateModifiedState());
}

// Guards against a host saving its project while the user browses and
// storing the previewed sound instead of the one from before browsing.
TEST (CurrentProgram, SaveDuringPreviewStoresSoundBeforePreview)
{
    ProgramTestHome home ("save-preview");
    auto processor = makeProcessor();
    processor->setCurrentProgram (6);
    const auto before = processor->createProgramStateXml();

    processor->storeCompareSnapshot();
    processor->previewProgram (20, false);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    processor->restoreCompareSnapshot (false);

    auto restored = makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (ZalAudioProcessor::computePatchMD5 (*restored->createProgramStateXml()),
               ZalAudioProcessor::computePatchMD5 (*before));
    EXPECT_NE (ZalAudioProcessor::computePatchMD5 (*before),
               ZalAudioProcessor::computePatchMD5 (*processor->getProgramBank()->getChildElement (20)));
}

// Guards against an edited sound stored under the maker's name, or a digest
// that no longer names the sound it came from.
TEST (CurrentProgram, WriteProgramToBankStampsUserOnlyWhenEdited)
{
    ProgramTestHome home ("write");
    auto processor = makeProcessor();
    processor->setUserName ("Player One");
    auto field = [&] (int index, const char* tag)
    { return ZalAudioProcessor::getProgramField (*processor->getProgramBank()->getChildElement (index), tag); };

    processor->setCurrentProgram (0);
    const auto factoryDigest = field (0, "PatchMD5");
    ASSERT_TRUE (processor->writeProgramToBank (40));
    EXPECT_EQ (field (40, "Author"), "ZAL");

    processor->setParameterPlainValue (parameterIndex ("Filter1Frequency"), 8.0f);
    processor->applyPendingChanges();
    ASSERT_TRUE (processor->writeProgramToBank (41));
    EXPECT_EQ (field (41, "Author"), "Player One");
    EXPECT_EQ (field (41, "PatchMD5"), factoryDigest);
    EXPECT_TRUE (home.bankFile().loadFileAsString().contains ("Player One"));
}
