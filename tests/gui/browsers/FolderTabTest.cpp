// The desktop browser's "Folder" tab, driven by the mouse in a shown editor.
#include "BrowserTestSupport.h"

#include "gui/browsers/MacProgramListComponent.h"
#include "gui/browsers/MacUserPresetListComponent.h"
#include "support/HeldFolderWalk.h"

using namespace browsertest;

// Guards against a double click on a Folder row taking nothing: the table
// hears a double click only inside a column, and the name column ended at
// 500 of the row's 1700 pixels. A double click anywhere along the row takes
// that program and closes the browser; the bank's current index stays.
TEST (FolderTab, ADoubleClickAnywhereOnARowTakesItsProgram)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    const auto sounds = testHome().getChildFile ("Documents/ZAL/Sounds");
    ASSERT_TRUE (sounds.createDirectory().wasOk());
    const juce::XmlElement state (*processor->getProgramBank()->getChildElement (20));
    for (auto* name : { "Folder One", "Folder Two" })
    {
        juce::XmlElement copy (state);
        copy.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->getFirstChildElement()->setText (name);
        ASSERT_TRUE (copy.writeTo (sounds.getChildFile (juce::String (name) + ".zalprog")));
    }

    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    for (double along : { 0.05, 0.5, 0.97 })
    {
        SCOPED_TRACE (along);
        editor->showProgramList (true, false);
        auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
        ASSERT_NE (list, nullptr);
        auto& bar = list->getTabs().getTabbedButtonBar();
        shown.window->click (*bar.getTabButton (1));
        pumpPending();
        auto* folder = dynamic_cast<MacUserPresetListComponent*> (list->getTabs().getCurrentContentComponent());
        ASSERT_NE (folder, nullptr);
        auto& table = folder->getTable();
        ASSERT_TRUE (pumpUntil ([&table] { return table.getNumRows() == 2; }));
        const auto second = processor->getUserProgramName (1);
        const auto row = table.getRowPosition (1, true);
        const juce::Point<int> at (juce::roundToInt (row.getWidth() * along), row.getCentreY());

        shown.window->waitOutDoubleClick();
        shown.window->click (table, at);
        shown.window->click (table, at);
        EXPECT_TRUE (pumpUntil ([editor] { return editor->getProgramList() == nullptr; })) << "the browser stays open";
        EXPECT_EQ (processor->getCurrentProgramName(), second);
        EXPECT_EQ (processor->getCurrentProgram(), 0);
        if (editor->getProgramList() != nullptr)
            editor->showProgramList (false, false);
        processor->setCurrentProgram (0);
    }
}

namespace
{
void writeNamed (const juce::XmlElement& state, const juce::File& file, const juce::String& name)
{
    juce::XmlElement copy (state);
    auto* text = copy.getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name");
    text->deleteAllChildElements();
    text->addTextElement (name);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (copy.writeTo (file));
}
} // namespace

// Guards against the folder walked where the player waits (at every BROWSE,
// on the message thread: a link to the disk took 92 s a browse) and against
// a list that does not show the walk's result. The walk starts when the
// Folder tab shows, once a showing, in no other tab and in the compact
// layout's browser (which lists no folder); the table shows what the list
// has until then, fills in, and keeps the selected program selected when a
// later walk puts it on another row.
TEST (FolderTab, TheTabWalksOnceAShowingAndFillsInWhenTheWalkEnds)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    const auto sounds = testHome().getChildFile ("Documents/ZAL/Sounds");
    const juce::XmlElement state (*processor->getProgramBank()->getChildElement (20));
    // The folder's own files are listed before those of its folders.
    writeNamed (state, sounds.getChildFile ("One.zalprog"), "Folder One");
    writeNamed (state, sounds.getChildFile ("Sub/Two.zalprog"), "Folder Two");

    zaltest::HeldFolderWalk held;
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    ASSERT_NE (editor, nullptr);
    editor->showProgramList (true, false);
    auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    pumpPending();
    EXPECT_FALSE (processor->isScanningUserPrograms()) << "BROWSE opens on the bank: no walk";

    auto& bar = list->getTabs().getTabbedButtonBar();
    shown.window->click (*bar.getTabButton (1));
    pumpPending();
    auto* folder = dynamic_cast<MacUserPresetListComponent*> (list->getTabs().getCurrentContentComponent());
    ASSERT_NE (folder, nullptr);
    auto& table = folder->getTable();
    EXPECT_TRUE (processor->isScanningUserPrograms());
    ASSERT_TRUE (held.waitForRead());
    EXPECT_EQ (table.getNumRows(), 0);
    savePng (*editor->getMainComponent(), "browser-desktop-folder-walking");

    held.release();
    ASSERT_TRUE (pumpUntil ([&table] { return table.getNumRows() == 2; }));
    EXPECT_FALSE (held.readOnMessageThread());
    auto image = render (*editor->getMainComponent());
    savePng (image, "browser-desktop-folder-listed");
    const auto rows = table.getRowPosition (0, true).getUnion (table.getRowPosition (1, true));
    EXPECT_TRUE (hasRowText (image, editor->getMainComponent()->getLocalArea (&table, rows)));

    // The selected program stays selected when the next walk lists others before it.
    ASSERT_EQ (processor->getUserProgramName (1), "Folder Two");
    table.selectRow (1);
    EXPECT_EQ (playingName (*processor), "Folder Two");
    writeNamed (state, sounds.getChildFile ("Three.zalprog"), "Folder Three");
    writeNamed (state, sounds.getChildFile ("Four.zalprog"), "Folder Four");
    shown.window->click (*bar.getTabButton (0));
    pumpPending();
    EXPECT_FALSE (processor->isScanningUserPrograms());
    shown.window->click (*bar.getTabButton (1));
    EXPECT_TRUE (processor->isScanningUserPrograms()) << "a new showing walks again";
    ASSERT_TRUE (pumpUntil ([&table] { return table.getNumRows() == 4; }));
    ASSERT_EQ (processor->getUserProgramName (3), "Folder Two");
    EXPECT_EQ (table.getNumSelectedRows(), 1);
    EXPECT_EQ (table.getSelectedRow(), 3);

    editor->showProgramList (false, false);
    editor->showProgramList (true, false);
    pumpPending();
    EXPECT_FALSE (processor->isScanningUserPrograms());
    editor->showProgramList (false, false);

    processor->setMobileEditor (true);
    ASSERT_TRUE (pumpUntil ([editor] { return editor->getCurrentView() == editor->getMobileView(); }));
    editor->showProgramList (true, false);
    pumpPending();
    EXPECT_NE (editor->getProgramList(), nullptr);
    EXPECT_FALSE (processor->isScanningUserPrograms());
    editor->showProgramList (false, false);
    processor->setMobileEditor (false);
    pumpPending();
}

// Guards against a program whose file has gone since it was listed taking
// the player nowhere they can see (the browser closed on the sound from
// before, with no word) or playing the last preview under its name: the
// row leaves the list, the browser stays open on the sound from before
// browsing, and Escape still returns to it. Also a name of a million
// characters, drawn cut (it stalled the list 4-5 s).
TEST (FolderTab, AProgramWhoseFileHasGoneLeavesTheListAndTheBrowserStays)
{
    auto processor = makeProcessor();
    resetPrograms (*processor);
    processor->setCurrentProgram (3);
    const auto sounds = testHome().getChildFile ("Documents/ZAL/Sounds");
    const juce::XmlElement state (*processor->getProgramBank()->getChildElement (20));
    writeNamed (state, sounds.getChildFile ("Gone.zalprog"), "Soon Gone");
    writeNamed (state, sounds.getChildFile ("Long.zalprog"), "Long " + juce::String::repeatedString ("name ", 200 * 1000));
    const auto before = soundOf (*processor);

    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    editor->showProgramList (true, false);
    auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    shown.window->click (*list->getTabs().getTabbedButtonBar().getTabButton (1));
    auto* folder = dynamic_cast<MacUserPresetListComponent*> (list->getTabs().getCurrentContentComponent());
    ASSERT_NE (folder, nullptr);
    auto& table = folder->getTable();
    ASSERT_TRUE (pumpUntil ([&table] { return table.getNumRows() == 2; }));
    savePng (*editor->getMainComponent(), "browser-desktop-folder-long-name");

    const int goneRow = processor->getUserProgramName (0) == "Soon Gone" ? 0 : 1;
    const auto at = table.getRowPosition (goneRow, true).getCentre();
    shown.window->waitOutDoubleClick();
    shown.window->click (table, at);
    EXPECT_EQ (playingName (*processor), "Soon Gone");
    ASSERT_TRUE (sounds.getChildFile ("Gone.zalprog").deleteFile());
    shown.window->click (table, at);
    pumpPending();

    ASSERT_EQ (editor->getProgramList(), list) << "the browser closed";
    EXPECT_EQ (table.getNumRows(), 1);
    EXPECT_NE (processor->getUserProgramName (0), "Soon Gone");
    EXPECT_TRUE (processor->isCompareSnapshotHeld());
    EXPECT_TRUE (soundOf (*processor) == before) << playingName (*processor);
    savePng (*editor->getMainComponent(), "browser-desktop-folder-gone");

    EXPECT_TRUE (shown.window->press (escapeKey()));
    ASSERT_TRUE (pumpUntil ([editor] { return editor->getProgramList() == nullptr; }));
    EXPECT_TRUE (soundOf (*processor) == before);
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
}
