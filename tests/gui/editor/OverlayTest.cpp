#include "../GuiFixture.h"

#include "gui/editor/MacInfoComponent.h"

#include <thread>

using namespace guitest;

// Guards against overlays piling up, opening on the wrong view, or moving
// with a layout switch; and against a switch building a second compact view.
TEST (EditorOverlays, Bookkeeping)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    auto* desktop = editor->getDesktopView();
    const int viewChildren = desktop->getNumChildComponents();

    editor->showProgramList (true, true);
    auto* list = editor->getProgramList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getParentComponent(), desktop);
    EXPECT_EQ (list->getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (list->getWidth(), 1752);
    editor->showProgramList (true, false);
    EXPECT_EQ (editor->getProgramList(), list) << "a second open while one is open does nothing";

    editor->showSettings (true);
    editor->showSettings (true);
    int settingsPages = 0;
    for (auto* child : desktop->getChildren())
        settingsPages += child == editor->getSettingsPage() ? 1 : 0;
    EXPECT_EQ (settingsPages, 1);
    EXPECT_EQ (desktop->getNumChildComponents(), viewChildren + 2) << "the view's own, program list and one settings page";

    // Switching layouts keeps the overlays on the view they were opened on.
    processor->setMobileEditor (true);
    auto* compact = editor->getMobileView();
    ASSERT_NE (compact, nullptr);
    EXPECT_EQ (editor->getCurrentView(), compact);
    EXPECT_EQ (compact->getParentComponent(), editor.get());
    EXPECT_EQ (desktop->getParentComponent(), nullptr);
    EXPECT_EQ (list->getParentComponent(), desktop);

    // In the compact layout a write-mode request opens the compact browser.
    editor->showProgramList (false, false);
    EXPECT_EQ (editor->getProgramList(), nullptr);
    editor->showProgramList (true, true);
    ASSERT_NE (editor->getProgramList(), nullptr);
    EXPECT_EQ (editor->getProgramList()->getParentComponent(), compact);
    EXPECT_EQ (editor->getProgramList()->getWidth(), 568);
    editor->showProgramList (false, false);

    processor->setMobileEditor (false);
    processor->setMobileEditor (true);
    EXPECT_EQ (editor->getMobileView(), compact) << "the same compact view comes back";
    editor->showSettings (false);
    editor->showSettings (false);
    EXPECT_EQ (editor->getSettingsPage(), nullptr);
}

// Guards against the view's own overlays (compact settings, overwrite list,
// live view) piling up or the live view leaving the meters paused.
TEST (EditorOverlays, ViewOwnOverlays)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    auto* view = editor->getCurrentView();
    const int before = view->getNumChildComponents();

    view->showSettings (true);
    view->showSettings (true);
    view->showProgramListForWrite (true);
    view->showLiveView (true);
    EXPECT_TRUE (view->isLiveViewOpen());
    EXPECT_EQ (view->getNumChildComponents(), before + 3);
    view->showLiveView (false);
    view->showSettings (false);
    view->showProgramListForWrite (false);
    view->showProgramListForWrite (false);
    EXPECT_FALSE (view->isLiveViewOpen());
    EXPECT_EQ (view->getNumChildComponents(), before);
    EXPECT_EQ (view->getSettingsOverlay(), nullptr);
}

// Guards against a size restored by the host being applied half (width and
// height written separately), from the host's thread, or never.
TEST (EditorPendingSize, AppliedWholeAtTheNextTick)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 1460);

    std::thread host ([&] { processor->setPendingEditorSize (1168, 640); });
    host.join();
    EXPECT_EQ (editor->getWidth(), 1460) << "nothing happens on the host's thread";
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == 1168; }, 2000));
    EXPECT_EQ (editor->getHeight(), 640);
    EXPECT_EQ (processor->takePendingEditorSize(), juce::Point<int> (0, 0)) << "applied once";

    // A state chunk restored with an editor open waits for the tick too.
    processor->setEditorSize (876, 480);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    editor->setSize (1460, 800);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == 876; }, 2000));
    EXPECT_EQ (editor->getHeight(), 480);
}

// Guards against a layout change from a host thread touching the editor on
// that thread instead of posting it.
TEST (EditorPendingSize, LayoutChangeFromAnotherThreadIsPosted)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    std::thread host ([&] { processor->setMobileEditor (true); });
    host.join();
    EXPECT_EQ (editor->getMobileView(), nullptr) << "no view is built on the host's thread";
    ASSERT_TRUE (pumpUntil ([&] { return editor->getMobileView() != nullptr; }, 2000));
    EXPECT_EQ (editor->getWidth(), 568);
}

// Guards against a layout change posted from a host thread reaching an
// editor that closed before it was delivered.
TEST (EditorPendingSize, PostedChangeAfterTheEditorClosed)
{
    auto processor = makeProcessor();
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    std::thread host ([&] {
        processor->setDesktopEditorSize (1);
        processor->setPendingEditorSize (900, 500);
    });
    host.join();
    editor.reset();
    pumpPending();
    EXPECT_EQ (processor->getDesktopEditorSize(), 1);

    // The next editor opens at the stored step and keeps it: the size left
    // for the closed editor is not applied to it.
    editor = openEditor (*processor);
    EXPECT_EQ (editor->getWidth(), 876);
    // A pending size is taken at the editor's timer (every 100 ms).
    ASSERT_TRUE (pumpPastTimersDueWithin (200));
    EXPECT_EQ (editor->getWidth(), 876);
}

// Guards against closing one instance's editor stripping the other's look:
// the process-wide default look-and-feel must stay while an editor is open.
TEST (EditorLookAndFeel, SharedBetweenTwoInstances)
{
    auto first = makeProcessor();
    auto second = makeProcessor();
    auto editorA = openEditor (*first);
    auto editorB = openEditor (*second);
    ASSERT_NE (editorA, nullptr);
    ASSERT_NE (editorB, nullptr);
    EXPECT_EQ (&editorA->getZalLookAndFeel(), &editorB->getZalLookAndFeel());
    editorB.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editorA->getZalLookAndFeel());
    EXPECT_EQ (&editorA->getCurrentView()->getLookAndFeel(), &editorA->getZalLookAndFeel());
    editorA.reset();
    EXPECT_EQ (dynamic_cast<ZalLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the default lapses with the last editor";
}

// Guards against alerts of the community client finding no parent while
// the product editor is open.
TEST (EditorMainComponent, AlertsFindTheShownView)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getEditorMainComponent(), nullptr);
    auto editor = openEditor (*processor);
    ASSERT_NE (editor, nullptr);
    processor->showAlertOnMessageThread ("Title", "Message");
    ASSERT_TRUE (pumpUntil ([&] { return editor->getCurrentView()->getNumChildComponents() > 2; }, 2000));
    processor->setMobileEditor (true);
    EXPECT_EQ (processor->getEditorMainComponent(), editor->getMobileView());
}
