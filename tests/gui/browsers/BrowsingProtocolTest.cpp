#include "BrowserTestSupport.h"

#include "gui/browsers/MacCommunityListComponent.h"
#include "gui/browsers/MacPresetListComponent.h"
#include "gui/browsers/MacProgramListComponent.h"
#include "gui/browsers/MacUserPresetListComponent.h"

using namespace browsertest;

namespace
{
class BrowsingProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetPrograms (*processor);
        processor->setCurrentProgram (4);
        // A modified sound: the revert must bring back the edit, not program 4.
        turnKnob (*processor, 0, processor->getParameterPlainValue (0) == 1.0f ? 2.0f : 1.0f);
        before = soundOf (*processor);
        ASSERT_TRUE (before.modified);
    }

    MacProgramListComponent* open (bool writeMode = false)
    {
        editor->showProgramList (true, writeMode);
        return dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    }

    bool closed() { return pumpUntil ([this] { return editor->getProgramList() == nullptr; }); }

    std::unique_ptr<ZalAudioProcessor> processor = makeProcessor();
    std::unique_ptr<ZalAudioProcessorEditor> editor = openEditor (*processor);
    SoundState before;
};

template <typename Page>
Page& page (MacProgramListComponent& list, int tab)
{
    auto* p = dynamic_cast<Page*> (list.getTabs().getTabContentComponent (tab));
    EXPECT_NE (p, nullptr);
    return *p;
}

// The Folder tab shown, its walk of the folder ended.
MacUserPresetListComponent& showFolder (ZalAudioProcessor& processor, MacProgramListComponent& list)
{
    list.getTabs().setCurrentTabIndex (1);
    EXPECT_TRUE (pumpUntil ([&processor] { return ! processor.isScanningUserPrograms(); }));
    return page<MacUserPresetListComponent> (list, 1);
}
} // namespace

// Guards against any way out of the browser without a commit leaving a
// preview playing, host parameters changed, the index moved or a snapshot held.
TEST_F (BrowsingProtocol, EveryWayOutWithoutCommitRestoresTheSoundFromBefore)
{
    const std::pair<const char*, std::function<void (MacProgramListComponent&)>> ways[] = {
        { "Escape in the bank table", [] (MacProgramListComponent& l) { page<MacPresetListComponent> (l, 0).keyPressed (escapeKey()); } },
        { "Escape in the folder table", [] (MacProgramListComponent& l) { page<MacUserPresetListComponent> (l, 1).keyPressed (escapeKey()); } },
        { "Escape in the community table", [] (MacProgramListComponent& l) { page<MacCommunityListComponent> (l, 2).keyPressed (escapeKey()); } },
        { "X", [] (MacProgramListComponent& l) { l.buttonClicked (&l.getCloseButton()); } },
    };

    for (auto& [name, leave] : ways)
    {
        SCOPED_TRACE (name);
        auto* list = open();
        ASSERT_NE (list, nullptr);
        EXPECT_TRUE (processor->isCompareSnapshotHeld());
        auto& table = list->getPresetList()->getTable();
        for (int row : { 10, 20, 30 })
        {
            table.selectRow (row);
            EXPECT_EQ (playingName (*processor), processor->getProgramName (row));
            // A preview sets no host parameter.
            EXPECT_EQ (hostParametersOf (*processor), before.parameters);
        }
        leave (*list);
        // Closed once the key or click handler has returned, never under it.
        EXPECT_EQ (editor->getProgramList(), list);
        ASSERT_TRUE (closed());
        EXPECT_FALSE (processor->isCompareSnapshotHeld());
        EXPECT_TRUE (soundOf (*processor) == before);
    }
}

// Guards against the editor going away with the browser open keeping the
// preview and the snapshot (later program changes would all be refused).
TEST_F (BrowsingProtocol, DeletingTheEditorRevertsThePreview)
{
    auto* list = open();
    list->getPresetList()->getTable().selectRow (17);
    editor.reset();
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
    EXPECT_TRUE (soundOf (*processor) == before);
    processor->setCurrentProgram (9);
    EXPECT_EQ (processor->getCurrentProgram(), 9);
}

// Guards against a commit refused because the snapshot was still held, and
// against the commit of a row that does not exist leaving the preview playing
// while the host shows the snapshot.
TEST_F (BrowsingProtocol, CommitTakesTheRowOrReturnsToTheSnapshot)
{
    auto* list = open();
    auto& bank = *list->getPresetList();
    bank.getTable().selectRow (7);
    bank.returnKeyPressed (7);
    ASSERT_TRUE (closed());
    EXPECT_EQ (processor->getCurrentProgram(), 7);
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
    EXPECT_FALSE (processor->isProgramModified());
    EXPECT_EQ (processor->getCurrentProgramName(), processor->getProgramName (7));

    processor->setCurrentProgram (4);
    turnKnob (*processor, 0, before.parameters[0]);
    before = soundOf (*processor);
    list = open();
    list->getPresetList()->getTable().selectRow (30);
    list->getPresetList()->returnKeyPressed (500);
    ASSERT_TRUE (closed());
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
    EXPECT_TRUE (soundOf (*processor) == before);
}

// Guards against a user program commit moving the bank's current index or
// touching the bank, an emptied selection (-1) previewing or committing user
// program 0, and a table sized by the scan before the one it shows.
TEST_F (BrowsingProtocol, UserProgramsPreviewAndCommitWithoutTouchingTheBank)
{
    auto* list = open();
    EXPECT_EQ (showFolder (*processor, *list).getTable().getNumRows(), 0);
    list->buttonClicked (&list->getCloseButton());
    ASSERT_TRUE (closed());

    auto sounds = testHome().getChildFile ("Documents/ZAL/Sounds");
    sounds.createDirectory();
    const juce::XmlElement state (*processor->getProgramBank()->getChildElement (20));
    for (auto* name : { "Folder One", "Folder Two" })
    {
        auto copy = std::make_unique<juce::XmlElement> (state);
        copy->getChildByName ("CurrentProgram")->getChildByName ("ZALProgram")->getChildByName ("Name")->getFirstChildElement()->setText (name);
        copy->writeTo (sounds.getChildFile (juce::String (name) + ".xml"));
    }
    const auto bankText = processor->getProgramBank()->toString();

    list = open();
    auto& folder = showFolder (*processor, *list);
    ASSERT_EQ (folder.getTable().getNumRows(), 2);
    folder.getTable().selectRow (1);
    const auto secondName = processor->getUserProgramName (1);
    EXPECT_EQ (playingName (*processor), secondName);

    folder.selectedRowsChanged (-1);
    EXPECT_EQ (playingName (*processor), secondName);

    folder.returnKeyPressed (1);
    ASSERT_TRUE (closed());
    EXPECT_EQ (processor->getCurrentProgram(), 4);
    EXPECT_EQ (processor->getCurrentProgramName(), secondName);
    EXPECT_EQ (processor->getProgramBank()->toString(), bankText);

    // Return with nothing selected commits nothing: back to the snapshot.
    before = soundOf (*processor);
    list = open();
    showFolder (*processor, *list).getTable().selectRow (0);
    page<MacUserPresetListComponent> (*list, 1).returnKeyPressed (-1);
    ASSERT_TRUE (closed());
    EXPECT_TRUE (soundOf (*processor) == before);
}

// Guards against write mode holding a snapshot, offering the community tab
// (whose preview would replace the sound being stored), a wrong question, "No"
// writing or closing, and "Yes" not writing, selecting and closing.
TEST_F (BrowsingProtocol, WriteModeAsksBeforeOverwriting)
{
    auto* list = open (true);
    ASSERT_NE (list, nullptr);
    EXPECT_FALSE (processor->isCompareSnapshotHeld());
    EXPECT_EQ (list->getTabs().getNumTabs(), 1);
    EXPECT_EQ (list->getCaption().getText(), "Write a program");
    EXPECT_TRUE (list->getOverwriteButton().isVisible());

    auto* view = editor->getMainComponent();
    auto& table = list->getPresetList()->getTable();
    table.selectRow (12);
    EXPECT_TRUE (soundOf (*processor) == before); // no preview in write mode
    const auto slot12 = processor->getProgramBank()->getChildElement (12)->toString();
    const auto currentName = processor->getCurrentProgramName();

    list->buttonClicked (&list->getOverwriteButton());
    EXPECT_TRUE (alertText (*view).contains ("Are you sure to overwrite?\n\n" + currentName + " >> 012:" + processor->getProgramName (12)));
    ASSERT_TRUE (answerAlert (*view, 2));
    pumpPending();
    EXPECT_EQ (editor->getProgramList(), list);
    EXPECT_EQ (processor->getProgramBank()->getChildElement (12)->toString(), slot12);

    // Return in the table asks with a single line break.
    list->getPresetList()->returnKeyPressed (12);
    EXPECT_TRUE (alertText (*view).contains ("Are you sure to overwrite?\n" + currentName + " >> 012:"));
    ASSERT_TRUE (answerAlert (*view, 1));
    ASSERT_TRUE (closed());
    EXPECT_EQ (processor->getCurrentProgram(), 12);
    EXPECT_EQ (processor->getProgramName (12), currentName);
    EXPECT_EQ (processor->getProgramField (*processor->getProgramBank()->getChildElement (12), "Name"), currentName);
    EXPECT_TRUE (soundOf (*processor).parameters == before.parameters);
    EXPECT_FALSE (processor->isProgramModified());

    // A question answered after its browser has gone writes nothing.
    list = open (true);
    list->buttonClicked (&list->getOverwriteButton());
    ASSERT_NE (findAlert (*view), nullptr);
    editor->showProgramList (false, false);
    const auto bankBefore = processor->getProgramBank()->toString();
    ASSERT_TRUE (answerAlert (*view, 1));
    EXPECT_EQ (processor->getProgramBank()->toString(), bankBefore);

    // Escape in write mode only closes.
    before = soundOf (*processor);
    list = open (true);
    list->getPresetList()->keyPressed (escapeKey());
    ASSERT_TRUE (closed());
    EXPECT_TRUE (soundOf (*processor) == before);
}

// Guards against a renamed program staying stale in an open table, or the
// table jumping to it.
TEST_F (BrowsingProtocol, RenameRepaintsTheRowWithoutScrolling)
{
    auto* list = open();
    auto& table = list->getPresetList()->getTable();
    table.getViewport()->setViewPosition (0, 0);
    const auto row2 = table.getRowPosition (2, true), row3 = table.getRowPosition (3, true);
    const auto beforeImage = render (table);

    table.getViewport()->setViewPosition (0, 40 * 50);
    processor->changeProgramName (3, "Renamed Three");
    EXPECT_EQ (table.getViewport()->getViewPosition().y, 40 * 50);

    table.getViewport()->setViewPosition (0, 0);
    const auto afterImage = render (table);
    auto same = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (beforeImage, afterImage, row2));
    EXPECT_FALSE (same (beforeImage, afterImage, row3));
    list->buttonClicked (&list->getCloseButton());
    ASSERT_TRUE (closed());
}

// Guards against the snapshot being taken after a reload of a newer bank file
// (it would hold another sound than the one playing), and the browser not
// showing the reloaded bank.
TEST_F (BrowsingProtocol, ANewerBankFileIsReloadedAfterTheSnapshot)
{
    {
        auto other = makeProcessor();
        other->changeProgramName (4, "Changed Elsewhere");
        other->changeProgramName (30, "Also Changed");
        ASSERT_TRUE (other->saveProgramBank());
    }
    auto file = processor->getProgramBankFile().getLocalFile();
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));

    auto* list = open();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (processor->getProgramName (30), "Also Changed");
    EXPECT_EQ (processor->getCurrentProgramName(), juce::String::fromUTF8 (processor->getProgramField (
                   *juce::parseXML (before.program), "Name").toRawUTF8()));
    list->getPresetList()->keyPressed (escapeKey());
    ASSERT_TRUE (closed());
    EXPECT_TRUE (soundOf (*processor) == before);
}
