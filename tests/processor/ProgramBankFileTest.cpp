#include "ProcessorFixture.h"
#include "ProgramTestHome.h"

#include "platform/FileTimes.h"

using namespace zaltest;

namespace
{
juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::String textUpToZero (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    return juce::String::fromUTF8 (data, (int) strnlen (data, bytes.getSize()));
}

// Moves the file's time forward so a reload notices the change even within one clock tick.
void touchLater (const juce::File& file, juce::int64 millis)
{
    file.setLastModificationTime (juce::Time (zal::platform::lastWriteTimeMillis (file) + millis));
}
} // namespace

// Guards against a first start without the 128 programs, a bank file that
// differs from the exact layout (CR LF, two-space indent, declaration, zero
// byte), and copies that are not entry 0.
TEST (ProgramBankFile, FirstStartWritesFactoryBankInExactLayout)
{
    ProgramTestHome home ("first-start");
    auto processor = makeProcessor();

    ASSERT_TRUE (home.bankFile().existsAsFile());
    auto* bank = processor->getProgramBank();
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->getNumChildElements(), 128);
    EXPECT_EQ (processor->getNumPrograms(), 128);
    EXPECT_TRUE (bank->getChildElement (127)->isEquivalentTo (processor->getFactoryPrograms()->getChildElement (0), false));

    const auto bytes = readBytes (home.bankFile());
    ASSERT_GT (bytes.getSize(), 0u);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize() - 1);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Programs>\r\n  <ZALState>"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ (text, bank->toString());
}

// Guards against a shrinking save leaving a file that reads back as the old,
// longer bank, and against the bank written in place (a reader mid-write
// would see a mix): the new file replaces the old one whole.
TEST (ProgramBankFile, ShrinkingSaveReadsBackAsNewBank)
{
    ProgramTestHome home ("shrinking");
    auto processor = makeProcessor();
    auto* bank = processor->getProgramBank();
    while (bank->getNumChildElements() > 3)
        bank->removeChildElement (bank->getChildElement (bank->getNumChildElements() - 1), true);
    ASSERT_TRUE (processor->saveProgramBank());

    const auto bytes = readBytes (home.bankFile());
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], 0);
    auto reread = juce::parseXML (textUpToZero (bytes));
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->getNumChildElements(), 3);

    auto second = makeProcessor();
    EXPECT_EQ (second->getNumPrograms(), 3);
}

// Guards against another instance's save going unnoticed, and against a
// reload on every call when nothing changed.
TEST (ProgramBankFile, ReloadsOnlyWhenFileIsNewer)
{
    ProgramTestHome home ("reload");
    auto processor = makeProcessor();
    auto other = makeProcessor();

    other->changeProgramName (5, "Other Instance");
    ASSERT_TRUE (other->saveProgramBank());
    touchLater (home.bankFile(), 1500);

    processor->loadProgramBank (false);
    EXPECT_EQ (processor->getProgramName (5), "Other Instance");

    processor->changeProgramName (5, "Unsaved Here");
    processor->loadProgramBank (false);
    EXPECT_EQ (processor->getProgramName (5), "Unsaved Here");

    processor->loadProgramBank (true);
    EXPECT_EQ (processor->getProgramName (5), "Other Instance");
}

// Guards against a bank truncated mid-write being silently replaced by the
// factory bank, losing the user's programs: it is kept beside the new file.
TEST (ProgramBankFile, UnreadableBankIsMovedAside)
{
    ProgramTestHome home ("truncated");
    {
        auto processor = makeProcessor();
        processor->changeProgramName (7, "Precious");
        ASSERT_TRUE (processor->saveProgramBank());
    }
    const auto whole = readBytes (home.bankFile());
    ASSERT_TRUE (home.bankFile().replaceWithData (whole.getData(), whole.getSize() / 2));

    auto processor = makeProcessor();
    EXPECT_EQ (processor->getNumPrograms(), 128);
    EXPECT_NE (processor->getProgramName (7), "Precious");

    auto aside = home.bankFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*unreadable*");
    ASSERT_EQ (aside.size(), 1);
    const auto kept = readBytes (aside[0]);
    EXPECT_EQ (kept.getSize(), whole.getSize() / 2);
    EXPECT_TRUE (textUpToZero (kept).contains ("Precious"));
}

// Guards against a failed save reported as success, and against a failed
// save leaving the bank file damaged.
TEST (ProgramBankFile, SaveReportsFailure)
{
    ProgramTestHome home ("save-failure");
    auto processor = makeProcessor();
    // A folder where the replacement would have to go: the rename cannot succeed.
    const auto file = home.bankFile();
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("blocker").create().wasOk());
    EXPECT_FALSE (processor->saveProgramBank());
    EXPECT_FALSE (processor->writeProgramToBank (3));
    EXPECT_TRUE (file.isDirectory());

    ASSERT_TRUE (file.deleteRecursively());
    EXPECT_TRUE (processor->saveProgramBank());
    auto reread = juce::parseXML (textUpToZero (readBytes (file)));
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->getNumChildElements(), 128);
}

// Guards against an unreadable bank being moved aside twice or the empty
// file case restoring nothing: an empty file gives the factory bank.
TEST (ProgramBankFile, EmptyFileGivesFactoryBank)
{
    ProgramTestHome home ("empty");
    ASSERT_TRUE (home.bankFile().create().wasOk());
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getNumPrograms(), 128);
    EXPECT_GT (home.bankFile().getSize(), 1000);
}
