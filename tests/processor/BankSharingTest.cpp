// Several instances share one bank file, which may be a link and may hold
// temporaries of a save that was killed: no instance loses another's change.
#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

#include <sys/stat.h>

using namespace zaltest;

namespace
{
juce::String entryName (const juce::XmlElement& bank, int index)
{
    if (auto* entry = bank.getChildElement (index))
        if (auto* current = entry->getChildByName ("CurrentProgram"))
            if (auto* program = current->getChildByName ("ZALProgram"))
                if (auto* name = program->getChildByName ("Name"))
                    return name->getAllSubText();
    return {};
}

juce::String storedName (const juce::File& bankFile, int index)
{
    auto bank = juce::parseXML (bankFile);
    return bank != nullptr ? entryName (*bank, index) : juce::String();
}
} // namespace

// Guards against each instance writing its whole in-memory bank, so that a
// rename saved by one is lost when the other writes a slot (and back).
TEST (BankSharing, TwoInstancesSavingInTurnKeepBothChanges)
{
    ProgramTestHome home ("bank-sharing");
    auto a = makeProcessor();
    auto b = makeProcessor();

    a->changeProgramName (3, "Renamed by A");
    ASSERT_TRUE (a->saveProgramBank());

    b->setCurrentProgram (5);
    b->setCurrentProgramName ("Written by B");
    ASSERT_TRUE (b->writeProgramToBank (5));
    EXPECT_EQ (storedName (home.bankFile(), 3), "Renamed by A");
    EXPECT_EQ (storedName (home.bankFile(), 5), "Written by B");

    // A's unsaved rename goes on top of B's file; B's slot stays.
    a->changeProgramName (7, "Renamed by A again");
    ASSERT_TRUE (a->saveProgramBank());
    EXPECT_EQ (storedName (home.bankFile(), 5), "Written by B");
    EXPECT_EQ (storedName (home.bankFile(), 7), "Renamed by A again");

    // A move applies to the bank as the other instance left it.
    b->movePrograms (juce::SparseSet<int> {}, 0);
    juce::SparseSet<int> row;
    row.addRange ({ 7, 8 });
    b->movePrograms (row, 0);
    EXPECT_EQ (storedName (home.bankFile(), 0), "Renamed by A again");
    EXPECT_EQ (storedName (home.bankFile(), 4), "Renamed by A");
    EXPECT_EQ (storedName (home.bankFile(), 6), "Written by B");
    EXPECT_EQ (entryName (*a->getProgramBank(), 7), "Renamed by A again") << "nothing read behind A's back";
    a->loadProgramBank (false);
    EXPECT_EQ (entryName (*a->getProgramBank(), 0), "Renamed by A again");
}

// Guards against a save through a linked bank replacing the link with a plain
// file and leaving the real bank stale.
TEST (BankSharing, SavingThroughALinkWritesTheLinkedFile)
{
    ProgramTestHome home ("bank-link");
    makeProcessor(); // writes the factory bank
    const auto real = home.folder().getChildFile ("elsewhere/My Bank.zalpresets");
    real.getParentDirectory().createDirectory();
    ASSERT_TRUE (home.bankFile().moveFileTo (real));
    ASSERT_TRUE (real.createSymbolicLink (home.bankFile(), true));

    auto processor = makeProcessor();
    processor->changeProgramName (2, "Through the link");
    ASSERT_TRUE (processor->saveProgramBank());
    EXPECT_TRUE (home.bankFile().isSymbolicLink());
    EXPECT_EQ (storedName (real, 2), "Through the link");
}

// Guards against temporaries of killed saves piling up (31 MB after 100
// kills), and against a save in progress elsewhere losing its file.
TEST (BankSharing, StaleTemporariesOfKilledSavesAreRemovedOnStart)
{
    ProgramTestHome home ("bank-temporaries");
    makeProcessor();
    const auto bank = home.bankFile();
    const auto settings = ZalAudioProcessor::getSettingsFileLocation();
    const auto stale = bank.getSiblingFile ("." + bank.getFileName() + ".0123456789abcdef.tmp");
    const auto staleSettings = settings.getSiblingFile ("." + settings.getFileName() + ".00000000deadbeef.tmp");
    const auto fresh = bank.getSiblingFile ("." + bank.getFileName() + ".fedcba9876543210.tmp");
    const auto notOurs = bank.getSiblingFile ("." + bank.getFileName() + ".notatemporary.tmp");
    for (auto& f : { stale, staleSettings, fresh, notOurs })
        ASSERT_TRUE (f.replaceWithText ("half a bank"));
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (auto& f : { stale, staleSettings, notOurs })
        f.setLastModificationTime (anHourAgo);

    makeProcessor();
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (staleSettings.exists());
    EXPECT_TRUE (fresh.exists());
    EXPECT_TRUE (notOurs.exists());
}
