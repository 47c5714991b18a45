/*
 * Closes the editor while something is open over it, or while the wave tables may still be
 * loading, and checks what is left afterwards. A table gives each situation a label, a wrapper
 * flag and a function that brings it about. The first test takes every row down the same path: new
 * processor, shown editor, open, delete the editor, then its window, then the processor. Messages
 * are pumped between these steps so that late timers and posted calls run against whatever is
 * already gone. The second test deletes the editor first and lets the loading finish without it.
 */
#include "../GuiFixture.h"

#include "addons/widgets/KdAlertComponent.h"
#include "addons/widgets/KdScreenKeyboard.h"
#include "gui/editor/LoadingComponent.h"
#include "gui/editor/MacInfoComponent.h"
#include "gui/editor/ZalAlertComponent.h"
#include "gui/settings/IphonePresetsSettingsComponent.h"
#include "gui/settings/IphoneSettingsComponent.h"
#include "gui/settings/SettingsComponentBase.h"

#include <functional>

using namespace guitest;

namespace
{
// Null when the page shown is of another type, so callers test the result before they touch its
// controls.
SettingsComponentBase* desktopSettingsPage (ZalAudioProcessorEditor& editor)
{
    editor.showSettings (true);
    return dynamic_cast<SettingsComponentBase*> (editor.getSettingsPage());
}

// Goes through the compact view's settings overlay to its third tab (index 2). Null when the
// overlay or the tab's content is not of the expected type.
IphonePresetsSettingsComponent* mobilePresetsTab (ZalAudioProcessorEditor& editor)
{
    editor.showMainComponent (false);
    // Fetched after the switch: a view taken before it would not be the compact one.
    auto* view = editor.getCurrentView();
    view->showSettings (true);
    auto* overlay = dynamic_cast<IphoneSettingsComponent*> (view->getSettingsOverlay());
    if (overlay == nullptr)
        return nullptr;
    overlay->tabs->setCurrentTabIndex (2);
    return dynamic_cast<IphonePresetsSettingsComponent*> (overlay->tabs->getTabContentComponent (2));
}

// Opens something over the shown editor; returns the component that must
// show, or null when it could not be opened.
using Opener = std::function<juce::Component* (ZalAudioProcessorEditor&, TestWindow&)>;

// One row of the table. The label ends up in the failure messages through the trace.
struct Case
{
    const char* name;
    // Handed to makeProcessor, so it decides which kind of processor the row runs with.
    bool standalone;
    Opener open;
};

// Each row starts from a newly opened editor, so an opener that needs the compact view has to
// switch to it itself.
const Case cases[] = {
    { "install question (standalone)", true,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* {
          editor.askToInstallPlugins();
          return findChild<ZalAlertComponent> (*editor.getCurrentView());
      } },
    { "install question on the compact view", true,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* {
          editor.showMainComponent (false);
          editor.askToInstallPlugins();
          return findChild<ZalAlertComponent> (*editor.getCurrentView());
      } },
    { "upload question", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* {
          editor.getCurrentView()->askToUpload();
          return findChild<kdjuce::KdAlertComponent> (*editor.getCurrentView());
      } },
    { "program browser", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) {
          editor.showProgramList (true, false);
          return editor.getProgramList();
      } },
    { "program list for writing", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) {
          editor.showProgramList (true, true);
          return editor.getProgramList();
      } },
    { "info panel with the comment being typed", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow& window) -> juce::Component* {
          editor.showInfo (true);
          auto* panel = editor.getInfoPanel();
          // The null test comes first because the focus call dereferences the panel. A refused
          // focus counts as not opened.
          if (panel == nullptr || ! window.focus (panel->getCommentEditor()))
              return nullptr;
          panel->getCommentEditor().insertTextAtCaret ("half a comment");
          return panel;
      } },
    { "settings page", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* { return desktopSettingsPage (editor); } },
    { "settings page with the language menu open", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* {
          auto* page = desktopSettingsPage (editor);
          if (page == nullptr || page->languageBox == nullptr)
              return nullptr;
          page->languageBox->showPopup();
          pumpPending();
          // The menu is looked up as whatever is modal now, not as a child of the page. Nothing
          // modal gives null and fails the row.
          return juce::Component::getCurrentlyModalComponent();
      } },
    { "factory restore question", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* {
          auto* page = desktopSettingsPage (editor);
          if (page == nullptr)
              return nullptr;
          page->handleButtonClick (page->restoreFactoryButton);
          // Searched from the editor itself, where the other alerts are looked for under the
          // current view.
          return findChild<kdjuce::KdAlertComponent> (editor);
      } },
    { "bank backup file dialog", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* {
          auto* page = desktopSettingsPage (editor);
          if (page == nullptr)
              return nullptr;
          page->handleButtonClick (page->backupButton);
          pumpPending();
          return juce::Component::getCurrentlyModalComponent();
      } },
    { "export file dialog", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) -> juce::Component* {
          editor.getCurrentView()->saveProgramToFile();
          pumpPending();
          return juce::Component::getCurrentlyModalComponent();
      } },
    { "compact settings with the on-screen keyboard up", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow& window) -> juce::Component* {
          auto* tab = mobilePresetsTab (editor);
          // Focusing the name field is the step that has to bring the keyboard up; nothing here
          // asks for it directly.
          if (tab == nullptr || ! window.focus (*tab->userNameField))
              return nullptr;
          return findChild<kdjuce::KdScreenKeyboard> (editor);
      } },
    { "compact list for writing", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) {
          editor.showMainComponent (false);
          editor.getCurrentView()->showProgramListForWrite (true);
          return editor.getCurrentView()->getProgramListForWrite();
      } },
    { "live view", false,
      [] (ZalAudioProcessorEditor& editor, TestWindow&) {
          editor.showMainComponent (false);
          editor.getCurrentView()->showLiveView (true);
          return editor.getCurrentView()->getLiveView();
      } },
};
} // namespace

// Guards against a host closing the editor (or the standalone program its
// window) while something is open over it: an overlay, alert or dialog that
// outlives the view it covers, calls into it while it dies, or is left on
// the desktop; the sanitizers see what a release build survives by luck.
TEST (OverlayTeardown, EditorClosedWithEachOverlayOpen)
{
    // Declared outside the loop so that it outlives every row's processor and editor.
    StandaloneProperties properties ("OverlayTeardownTest");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor (c.standalone);
        // Counted before the row's own window exists. If it is 0 here, the window and a menu may
        // raise it to 2, and it must be 0 again after the block.
        const int desktopBefore = juce::Desktop::getInstance().getNumComponents();
        {
            ShownEditor shown (*processor);
            ASSERT_NE (shown.editor, nullptr);
            // The safe pointer turns null if the component is deleted, so the checks below never
            // follow a dangling pointer. A null ends the whole test, and the remaining rows do not
            // run.
            juce::Component::SafePointer<juce::Component> opened (c.open (*shown.editor, *shown.window));
            ASSERT_NE (opened, nullptr) << "did not open";
            EXPECT_TRUE (opened->isShowing());
            pumpPending();

            // The host deletes the editor first, its own window afterwards.
            delete shown.editor;
            // Cleared so that nothing later, the end of the block included, can reach the deleted
            // editor through it.
            shown.editor = nullptr;
            EXPECT_EQ (processor->getActiveEditor(), nullptr);
            pumpPending();
        }
        // Runs what the window's own removal may have posted, before the desktop is counted.
        pumpPending();
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore) << "a window was left behind";
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        processor.reset();
        pumpPending();
    }
}

// Guards against the loading screen's removal (a timer of the view) firing
// into a view that has gone while the wave tables were still loading.
TEST (OverlayTeardown, EditorClosedWhileTheTablesLoad)
{
    auto processor = makeProcessor (false, false);
    {
        ShownEditor shown (*processor);
        ASSERT_NE (shown.editor, nullptr);
        // Read before the deletion. Fast loading can leave no screen to cover the view; that is
        // logged and does not fail the test.
        const bool covered = shown.editor->getCurrentView()->getLoadingScreen() != nullptr;
        delete shown.editor;
        shown.editor = nullptr;
        pumpPending();
        if (! covered)
            GTEST_LOG_ (INFO) << "the tables had loaded before the editor opened";
    }
    // The processor outlives the editor here, so the loading ends with no view left, and the pump
    // after it runs whatever that end has posted.
    pumpUntil ([&] { return processor->isLoadingFinished(); }, 600000);
    pumpPending();
    processor.reset();
}
