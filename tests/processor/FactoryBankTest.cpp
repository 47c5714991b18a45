/*
 * Selects all 128 factory programs in turn on one processor, checks the stored and modified flags
 * and the digest after each load, and collects names and digests of the first 32 for a uniqueness
 * check at the end.
 */
#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

using namespace zaltest;

// Guards against factory entries whose stored digest does not match their
// sound (they would show as changed the moment they load), entries that
// load modified, and a bank that is not 32 sounds then copies of entry 0.
TEST (FactoryBank, EveryEntryLoadsStoredAndUnmodified)
{
    // Declared before the processor, so it is destroyed after it.
    ProgramTestHome home ("factory");
    auto processor = makeProcessor();
    const auto* factory = processor->getFactoryPrograms();
    ASSERT_NE (factory, nullptr);
    // Fatal on purpose: the loop dereferences each child without a null check.
    ASSERT_EQ (factory->getNumChildElements(), 128);
    EXPECT_EQ (processor->getProgramName (0), "ZAL Power Saw");

    juce::StringArray names, digests;
    int emptyComments = 0;
    for (int i = 0; i < 128; ++i)
    {
        SCOPED_TRACE (i);
        const auto& entry = *factory->getChildElement (i);
        processor->setCurrentProgram (i);
        EXPECT_TRUE (processor->isCurrentProgramStored());
        EXPECT_FALSE (processor->isProgramModified());
        EXPECT_FALSE (processor->updateModifiedState());

        // Built from the loaded state, not from the entry, so a value lost or altered while
        // loading changes the digest.
        auto rebuilt = processor->createProgramStateXml();
        EXPECT_EQ (ZalAudioProcessor::computePatchMD5 (*rebuilt), ZalAudioProcessor::readPatchMD5 (entry));
        EXPECT_EQ (ZalAudioProcessor::getProgramField (entry, "Author"), "ZAL");
        auto* program = entry.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram");
        EXPECT_EQ (program->getChildByName ("Parameters")->getNumChildElements(), 200);
        EXPECT_EQ (entry.getChildByName ("CurrentProgram")->getChildByName ("FXProgram")->getNumChildElements(), 5);

        if (i < 32)
        {
            names.add (processor->getCurrentProgramName());
            digests.add (ZalAudioProcessor::readPatchMD5 (entry));
            emptyComments += ZalAudioProcessor::getProgramField (entry, "Comment").isEmpty() ? 1 : 0;
        }
        else
        {
            // Entries 32 to 127 must match entry 0 down to attribute order, which false keeps
            // significant.
            EXPECT_TRUE (entry.isEquivalentTo (factory->getFirstChildElement(), false));
        }
    }
    EXPECT_EQ (emptyComments, 1);
    // Case-sensitive: any exact repeat shrinks the list below 32.
    names.removeDuplicates (false);
    digests.removeDuplicates (false);
    EXPECT_EQ (names.size(), 32);
    EXPECT_EQ (digests.size(), 32);
}
