#include "SettingsTestSupport.h"

#include "engine/ZalProgram.h"
#include "gui/settings/MacSettingsComponent.h"
#include "support/HostileXml.h"

using namespace guitest;
using namespace settingstest;

namespace
{
juce::File bankFile (ZalAudioProcessor& processor)
{
    return processor.getProgramBankFile().getLocalFile();
}

juce::File workFolder (const juce::String& name)
{
    auto folder = testHome().getChildFile ("bank-backup").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

struct Open
{
    explicit Open (bool standalone = true) : processor (makeProcessor (standalone)), shown (*processor)
    {
        // Every test starts from the factory bank, whatever an earlier one restored.
        processor->restoreFactoryPrograms();
        shown.editor->showSettings (true);
        page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    }
    // The bank file is shared with every later test of this program.
    ~Open() { processor->restoreFactoryPrograms(); }
    juce::Component* view() { return shown.editor->getCurrentView(); }

    std::unique_ptr<ZalAudioProcessor> processor;
    ShownEditor shown;
    MacSettingsComponent* page = nullptr;
};

// A program state the processor would accept, named `name`.
juce::String programXml (const juce::String& name)
{
    return "<ZALState><CurrentProgram><ZALProgram><Name>" + name
         + "</Name><Author>Me</Author><Comment/><Parameters><MasterLevel>7</MasterLevel></Parameters>"
           "</ZALProgram></CurrentProgram></ZALState>";
}
} // namespace

// Guards against a backup named from the wrong clock or format, written with
// other content than the bank file, deleting the old file before the new one
// is complete, or leaving temporary files behind.
TEST (BankBackup, WritesTheBankUnderTheDatedNameBesideNothingElse)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    FixedClock clock (juce::Time (2026, 11, 10, 14, 7, 52, 0, true)); // 10 December 2026, local
    EXPECT_EQ (SettingsComponentBase::backupFileName (juce::Time (2026, 0, 3, 9, 5, 1, 0, true)),
               "ZALPresets 3 Jan 2026 9-05-01.zalpresets");

    open.shown.window->click (*open.page->backupButton);
    ASSERT_EQ (dialogs.requests.size(), 1u);
    const auto& request = dialogs.requests[0];
    EXPECT_TRUE (request.save);
    EXPECT_EQ (request.initialFile.getFileName(), "ZALPresets 10 Dec 2026 14-07-52.zalpresets");
    EXPECT_EQ (request.patterns, "*.zalpresets");
    EXPECT_EQ (request.title, "Specify a file to save...");

    const auto folder = workFolder ("write");
    const auto target = folder.getChildFile (request.initialFile.getFileName());
    target.replaceWithText ("the previous backup");
    dialogs.answer (target);

    auto written = juce::parseXML (target);
    ASSERT_NE (written, nullptr);
    EXPECT_TRUE (written->isEquivalentTo (open.processor->getProgramBank(), false));
    EXPECT_EQ (written->getNumChildElements(), 128);
    const auto text = target.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file stays";
    EXPECT_EQ (openAlert (open.view()), nullptr);

    // Cancelled: nothing is written.
    open.shown.window->click (*open.page->backupButton);
    dialogs.answer ({});
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Guards against a backup saved under a name typed without the extension
// ("My Bank"): written as is, the restore dialog (it lists "*.zalpresets")
// never offered it. The typed name gets ".zalpresets"; one that ends in it,
// in any case, keeps it, and the restore dialog lists every one of them.
TEST (BankBackup, ATypedNameGetsTheExtension)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    const auto folder = workFolder ("typed");
    juce::StringArray saved;
    {
        FakeFileDialogs dialogs;
        for (const auto& [typed, file] : { std::pair<const char*, const char*> { "My Bank", "My Bank.zalpresets" },
                                           { "My Bank 2.", "My Bank 2.zalpresets" },
                                           { "Old.ZALPRESETS", "Old.ZALPRESETS" },
                                           { "bank.xml", "bank.xml.zalpresets" } })
        {
            SCOPED_TRACE (typed);
            open.page->launchBackupPresetsChooser();
            dialogs.answer (folder.getChildFile (typed));
            EXPECT_TRUE (folder.getChildFile (file).existsAsFile());
            EXPECT_EQ (openAlert (open.view()), nullptr);
            saved.add (file);
        }
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 4);
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "this desktop has a native file chooser";

    // The restore dialog itself, opened in that folder.
    const auto before = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    open.page->launchLoadPresetsChooser();
    before.setAsCurrentWorkingDirectory();
    juce::FileListComponent* files = nullptr;
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (pumpUntil ([&] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if ((box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i))) != nullptr)
                files = guitest::findChild<juce::FileListComponent> (*box);
        return files != nullptr && ! files->directoryContentsList.isStillLoading();
    }));
    juce::StringArray listed;
    for (int i = 0; i < files->directoryContentsList.getNumFiles(); ++i)
        listed.add (files->directoryContentsList.getFile (i).getFileName());
    listed.sort (false);
    saved.sort (false);
    EXPECT_EQ (listed, saved);
    box->exitModalState (0);
    pumpUntil ([&] { return open.page->fileChooser == nullptr; });
}

// Guards against a failed backup passing for a success.
TEST (BankBackup, AFailedWriteSaysSo)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    open.page->launchBackupPresetsChooser();
    dialogs.answer (workFolder ("missing").getChildFile ("no such folder/backup.zalpresets"));
    auto* alert = openAlert (open.view());
    ASSERT_NE (alert, nullptr);
    EXPECT_NE (guitest::findChild<juce::Label> (*alert), nullptr);
    bool saysFailed = false;
    for (auto* c : alert->getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            saysFailed = saysFailed || l->getText() == "Failed to write data to file.";
    EXPECT_TRUE (saysFailed);
    alert->closeWithResult (1);
}

// Guards against a backup written that its restore would refuse (a bank that
// grows past the cap when written, as one read from an earlier version's
// file can): it is not written, the old file stays, and the player is told.
TEST (BankBackup, ABankThatWouldNotReadBackIsNotWritten)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    // Line ends in an attribute, which only references keep: 5 bytes each.
    open.processor->getProgramBank()->getChildElement (5)->setAttribute ("note", juce::String::repeatedString ("\n", 7 * 1024 * 1024));
    const auto target = workFolder ("too-large").getChildFile ("backup.zalpresets");
    target.replaceWithText ("the previous backup");
    open.page->launchBackupPresetsChooser();
    dialogs.answer (target);

    auto* alert = openAlert (open.view());
    ASSERT_NE (alert, nullptr);
    bool saysFailed = false;
    for (auto* c : alert->getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            saysFailed = saysFailed || l->getText() == "Failed to write data to file.";
    EXPECT_TRUE (saysFailed);
    alert->closeWithResult (1);
    EXPECT_EQ (target.loadFileAsString(), "the previous backup");
}

// Guards against a restored backup keeping texts past their limits (an
// earlier version kept any length): they are cut as it is taken in.
TEST (BankBackup, RestoredTextsAreCutToTheirLimits)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 1000);
    const auto file = workFolder ("long-texts").getChildFile ("long.zalpresets");
    file.replaceWithText ("<Programs>" + programXml (longName) + "</Programs>");
    open.page->launchLoadPresetsChooser();
    dialogs.answer (file);

    EXPECT_EQ (openAlert (open.view()), nullptr);
    EXPECT_EQ (open.processor->getProgramName (0), longName.substring (0, ZalProgram::maxNameLength));
    EXPECT_EQ (open.processor->getCurrentProgramName(), longName.substring (0, ZalProgram::maxNameLength));
    auto again = makeProcessor (true);
    EXPECT_EQ (again->getProgramName (0), longName.substring (0, ZalProgram::maxNameLength));
}

// Guards against a restore that does not replace the bank, select its first
// program, or save it at once (a restart would bring the old bank back).
TEST (BankBackup, RestoresAValidBankAndSavesIt)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    const auto file = workFolder ("restore").getChildFile ("two.zalpresets");
    file.replaceWithText ("<?xml version=\"1.0\"?>\n<Programs>" + programXml ("First Lead") + programXml ("Second Pad")
                          + "</Programs>");
    open.shown.window->click (*open.page->loadBackupButton);
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_FALSE (dialogs.requests[0].save);
    EXPECT_EQ (dialogs.requests[0].patterns, "*.zalpresets");
    dialogs.answer (file);

    EXPECT_EQ (openAlert (open.view()), nullptr);
    EXPECT_EQ (open.processor->getNumPrograms(), 2);
    EXPECT_EQ (open.processor->getProgramName (1), "Second Pad");
    EXPECT_EQ (open.processor->getCurrentProgram(), 0);
    EXPECT_EQ (open.processor->getCurrentProgramName(), "First Lead");
    auto saved = juce::parseXML (bankFile (*open.processor));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), 2);

    // A second processor, as after a restart, reads the restored bank.
    auto again = makeProcessor (true);
    EXPECT_EQ (again->getNumPrograms(), 2);
    EXPECT_EQ (again->getProgramName (0), "First Lead");
}

// Guards against a backup holding text beside elements, as the last version
// wrote banks after restoring such a backup, being refused as no bank: the
// stray text is left out, the programs restored and the bank saved without it.
TEST (BankBackup, StrayTextInABackupIsLeftOut)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    const auto file = workFolder ("stray").getChildFile ("stray.zalpresets");
    file.replaceWithText ("<Programs>\n  stray" + programXml ("First Lead").replace ("</CurrentProgram>", "stray</CurrentProgram>")
                          + programXml ("Second Pad") + "stray</Programs>");
    open.page->loadPresetsFile (file);

    EXPECT_EQ (openAlert (open.view()), nullptr);
    ASSERT_EQ (open.processor->getNumPrograms(), 2);
    EXPECT_EQ (open.processor->getCurrentProgramName(), "First Lead");
    EXPECT_EQ (open.processor->getProgramName (1), "Second Pad");
    EXPECT_FALSE (bankFile (*open.processor).loadFileAsString().contains ("stray"));
}

// Guards against a restore taking a file that is not a bank: the bank in
// memory and on disk must stay byte for byte what it was, with the error shown.
TEST (BankBackup, RefusesWhatIsNotABank)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    const auto before = open.processor->getProgramBank()->toString();
    juce::MemoryBlock fileBefore;
    ASSERT_TRUE (bankFile (*open.processor).loadFileAsData (fileBefore));
    const auto folder = workFolder ("refuse");

    struct Case { const char* name; juce::String content; };
    std::vector<Case> cases {
        { "empty", "" },
        { "not XML", "just some text" },
        { "broken XML", "<Programs><ZALState>" },
        { "wrong root", "<ZALState><CurrentProgram><ZALProgram/></CurrentProgram></ZALState>" },
        { "empty bank", "<Programs/>" },
        { "broken child", "<Programs>" + programXml ("Good") + "<ZALState><Other/></ZALState></Programs>" },
        { "child without parameters", "<Programs>" + programXml ("Good")
                                          + "<ZALState><CurrentProgram><ZALProgram><Name>x</Name><Author/><Comment/>"
                                            "</ZALProgram></CurrentProgram></ZALState></Programs>" },
        { "foreign child", "<Programs>" + programXml ("Good") + "<Something/></Programs>" },
        { "entity bomb", "<!DOCTYPE x [<!ENTITY z \"zz\">]><Programs>&z;</Programs>" },
    };
    // Files that hung or crashed JUCE's parser.
    for (const auto& shape : zaltest::hostileXmlShapes())
        cases.push_back ({ shape.file, juce::String::fromUTF8 (shape.text.data(), (int) shape.text.size()) });
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '-') + ".zalpresets");
        file.replaceWithText (c.content);
        open.page->launchLoadPresetsChooser();
        dialogs.answer (file);

        auto* alert = openAlert (open.view());
        ASSERT_NE (alert, nullptr) << c.name;
        bool named = false;
        for (auto* child : alert->getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                named = named || l->getText() == "The specified file is unable to load or not an ZAL presets file.";
        EXPECT_TRUE (named) << c.name;
        alert->closeWithResult (1);
        EXPECT_EQ (open.processor->getProgramBank()->toString(), before) << c.name;
        juce::MemoryBlock fileAfter;
        ASSERT_TRUE (bankFile (*open.processor).loadFileAsData (fileAfter));
        EXPECT_TRUE (fileAfter == fileBefore) << c.name;
    }
    // A file that does not exist is refused the same way.
    open.page->loadPresetsFile (folder.getChildFile ("gone.zalpresets"));
    auto* alert = openAlert (open.view());
    ASSERT_NE (alert, nullptr);
    alert->closeWithResult (1);
    EXPECT_EQ (open.processor->getProgramBank()->toString(), before);
}

// Guards against a restore or factory reset that could not save the bank
// passing for a success.
TEST (BankBackup, RestoreOrResetThatCannotSaveSaysSo)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    const auto file = workFolder ("unsaved").getChildFile ("one.zalpresets");
    file.replaceWithText ("<Programs>" + programXml ("Only") + "</Programs>");
    // A folder where the bank file belongs: the save must fail (even as root).
    const auto bank = bankFile (*open.processor);
    ASSERT_TRUE (bank.deleteFile());
    ASSERT_TRUE (bank.createDirectory());
    open.page->launchLoadPresetsChooser();
    dialogs.answer (file);
    auto* alert = openAlert (open.view());
    bank.deleteRecursively();
    ASSERT_NE (alert, nullptr);
    bool saysFailed = false;
    for (auto* c : alert->getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            saysFailed = saysFailed || l->getText() == "Failed to write data to file.";
    EXPECT_TRUE (saysFailed);
    alert->closeWithResult (1);
    EXPECT_EQ (open.processor->getNumPrograms(), 1) << "the restored bank stays in memory";

    // The same for a factory reset.
    ASSERT_TRUE (bank.createDirectory());
    open.page->restoreFactoryPresetsConfirmed (1);
    alert = openAlert (open.view());
    bank.deleteRecursively();
    ASSERT_NE (alert, nullptr);
    saysFailed = false;
    for (auto* c : alert->getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            saysFailed = saysFailed || l->getText() == "Failed to write data to file.";
    EXPECT_TRUE (saysFailed);
    alert->closeWithResult (1);
    EXPECT_EQ (open.processor->getNumPrograms(), 128);
}

// Guards against the factory question resetting on "No", or "Yes" not
// giving the 128 factory programs, saved, with program 0 selected.
TEST (BankBackup, FactoryRestoreAsksFirst)
{
    Open open (false);
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    const auto file = workFolder ("factory").getChildFile ("one.zalpresets");
    file.replaceWithText ("<Programs>" + programXml ("Mine") + "</Programs>");
    open.page->loadPresetsFile (file);
    ASSERT_EQ (open.processor->getNumPrograms(), 1);

    for (int answer : { 2, 1 })
    {
        open.shown.window->click (*open.page->restoreFactoryButton);
        auto* alert = openAlert (open.view());
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getNumButtons(), 2);
        open.shown.window->click (alert->getButton (answer));
        pumpPending();
        EXPECT_EQ (openAlert (open.view()), nullptr);
        EXPECT_EQ (open.processor->getNumPrograms(), answer == 1 ? 128 : 1) << "answer " << answer;
    }
    EXPECT_EQ (open.processor->getCurrentProgram(), 0);
    EXPECT_EQ (open.processor->getCurrentProgramName(), open.processor->getProgramName (0));
    auto saved = juce::parseXML (bankFile (*open.processor));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), 128);
}

// Guards against a dialog or question answering into a page that was closed
// while it was open.
TEST (BankBackup, ClosedPageIsNotCalledBack)
{
    Open open;
    ASSERT_NE (open.page, nullptr);
    FakeFileDialogs dialogs;
    const auto file = workFolder ("closed").getChildFile ("one.zalpresets");
    file.replaceWithText ("<Programs>" + programXml ("Late") + "</Programs>");
    const auto mine = file.getSiblingFile ("mine.zalpresets");
    mine.replaceWithText ("<Programs>" + programXml ("Mine") + "</Programs>");
    open.page->loadPresetsFile (mine);
    ASSERT_EQ (open.processor->getProgramName (0), "Mine");

    open.page->launchLoadPresetsChooser();
    open.shown.editor->showSettings (false);
    dialogs.answer (file);
    EXPECT_EQ (open.processor->getProgramName (0), "Mine") << "the closed page restored nothing";

    open.shown.editor->showSettings (true);
    open.page = dynamic_cast<MacSettingsComponent*> (open.shown.editor->getSettingsPage());
    open.page->handleButtonClick (open.page->restoreFactoryButton);
    auto* alert = openAlert (open.view());
    ASSERT_NE (alert, nullptr);
    open.shown.editor->showSettings (false);
    alert->closeWithResult (1); // the page that asked is gone
    EXPECT_EQ (open.processor->getNumPrograms(), 1);
}
