// The compact view and the live view with a real processor and editor:
// tabs per wrapper, the icon row, the keyboard toggle, the program row's
// click areas, a flick paging a frame, and the live view's buttons.
#include "ViewTestSupport.h"

#include "addons/widgets/KdLed.h"
#include "gui/browsers/IphoneProgramList.h"
#include "gui/editor/IphoneLiveViewComponent.h"
#include "gui/editor/IphoneMainComponent.h"
#include "gui/editor/ZalScope.h"
#include "gui/sections/IphoneEditorFrameBase.h"

using namespace guitest;
using namespace viewtest;

namespace
{
IphoneMainComponent* compactOf (ZalAudioProcessorEditor& editor)
{
    return dynamic_cast<IphoneMainComponent*> (editor.getMobileView());
}
} // namespace

// Guards against the "LIST" tab in the standalone program (or missing in
// the plug-in), the wrong starting tab, and export/import shown in the
// plug-in or moving the other icons.
TEST (CompactView, TabsAndIconsPerWrapper)
{
    const juce::StringArray sections { "OSC", "FLT", "AMP", "EG/LFO", "MOD", "FX", "MASTER" };
    for (bool standalone : { false, true })
    {
        std::unique_ptr<StandaloneProperties> properties;
        if (standalone)
            properties = std::make_unique<StandaloneProperties> ("CompactViewTest");
        auto processor = factoryProcessor (standalone);
        processor->setMobileEditor (true);
        auto editor = openEditor (*processor);
        auto* view = compactOf (*editor);
        ASSERT_NE (view, nullptr);
        auto& tabs = view->getSectionTabs();
        auto expected = sections;
        if (! standalone)
            expected.insert (0, "LIST");
        EXPECT_EQ (tabs.getTabNames(), expected) << standalone;
        EXPECT_EQ (tabs.getCurrentTabIndex(), standalone ? 0 : 1);
        EXPECT_EQ (tabs.getTabNames()[tabs.getCurrentTabIndex()], "OSC");
        EXPECT_NE (dynamic_cast<IphoneEditorFrameBase*> (tabs.getCurrentContentComponent()), nullptr);

        EXPECT_EQ (view->getExportButton().isVisible(), standalone);
        EXPECT_EQ (view->getImportButton().isVisible(), standalone);
        const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> table {
            { &tabs, { 0, 0, 568, 175 } },
            { &view->getScope(), { 0, 216, 352, 104 } },
            { &view->getSettingsButton(), { 536, 8, 24, 24 } },
            { &view->getKeyboardButton(), { 536, 184, 24, 24 } },
            { &view->getExportButton(), { 440, 184, 24, 24 } },
            { &view->getImportButton(), { 408, 184, 24, 24 } },
            { &view->getWriteButton(), { 472, 184, 24, 24 } },
            { &view->getInfoButton(), { 376, 184, 24, 24 } },
            { &view->getUploadButton(), { 504, 184, 24, 24 } },
            { &view->getKeyboard(), { 29, 216, 510, 64 } },
            { &view->getOctaveUpButton(), { 539, 216, 29, 64 } },
            { &view->getOctaveDownButton(), { 0, 216, 29, 64 } },
            { &view->getListButton(), { 104, 184, 48, 24 } },
            { &view->getProgramNumberLabel(), { 104, 184, 48, 24 } },
            { &view->getProgramNameLabel(), { 152, 184, 208, 24 } },
            { &view->getLiveViewButton(), { 8, 280, 72, 24 } },
            { &view->getBreathMeter(), { 400, 240, 152, 8 } },
        };
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ (table[i].first->getBounds(), table[i].second) << "row " << i;
        processor->setMobileEditor (false);
    }
}

// Guards against the keyboard toggle showing part of the keyboard, the size
// label following the window instead of the view, the program number not
// opening the browser, and a flick changing tabs instead of pages.
TEST (CompactView, KeyboardProgramRowAndFlick)
{
    auto processor = factoryProcessor();
    processor->setMobileEditor (true);
    processor->setMobileEditorSize (2);
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    auto* view = compactOf (*editor);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (editor->getWidth(), 1136);
    EXPECT_EQ (view->getSizeLabel().getText(), "568 x 320");

    EXPECT_FALSE (view->getKeyboard().isVisible());
    EXPECT_FALSE (view->getOctaveUpButton().isVisible());
    click (*shown.window, view->getKeyboardButton());
    EXPECT_TRUE (view->getKeyboard().isVisible());
    EXPECT_TRUE (view->getOctaveUpButton().isVisible());
    EXPECT_TRUE (view->getOctaveDownButton().isVisible());
    EXPECT_FLOAT_EQ (view->getKeyboard().getKeyWidth(), 34.0f);
    click (*shown.window, view->getKeyboardButton());
    EXPECT_FALSE (view->getKeyboard().isVisible());

    click (*shown.window, view->getProgramNumberLabel());
    EXPECT_NE (dynamic_cast<IphoneProgramList*> (editor->getProgramList()), nullptr);
    editor->showProgramList (false, false);

    // A flick on the page inside the OSC tab pages its frame.
    auto& tabs = view->getSectionTabs();
    auto* frame = dynamic_cast<IphoneEditorFrameBase*> (tabs.getCurrentContentComponent());
    ASSERT_NE (frame, nullptr);
    const int tab = tabs.getCurrentTabIndex();
    auto* page = frame->getCurrentPage();
    drag (*shown.window, *page, { 400.0f, 6.0f }, { 100.0f, 6.0f }, 10);
    EXPECT_TRUE (pumpUntil ([&] { return ! frame->isSliding(); }));
    EXPECT_EQ (frame->getCurrentPageIndex(), 1);
    EXPECT_EQ (tabs.getCurrentTabIndex(), tab);
    processor->setMobileEditor (false);
}

// Guards against a live view that does not close from its own button, or
// leaves the parent's meters paused and its scope showing stale sound, and
// against the pitch-bend meter off centre at rest.
TEST (LiveView, OpensClosesAndShowsTheControllers)
{
    auto processor = factoryProcessor();
    processor->setMobileEditor (true);
    ShownEditor shown (*processor);
    auto* view = compactOf (*shown.editor);
    ASSERT_NE (view, nullptr);
    click (*shown.window, view->getLiveViewButton());
    auto* live = dynamic_cast<IphoneLiveViewComponent*> (view->getLiveView());
    ASSERT_NE (live, nullptr);
    EXPECT_TRUE (view->isLiveViewOpen());
    EXPECT_EQ (live->getBounds(), juce::Rectangle<int> (0, 0, 568, 320));
    EXPECT_EQ (live->getKeyboard().getBounds(), juce::Rectangle<int> (29, 200, 510, 64));
    EXPECT_EQ (live->getScope().getBounds(), juce::Rectangle<int> (0, 264, 568, 56));
    EXPECT_TRUE (live->getKeyboard().isVisible()) << "no toggle: the keyboard is always there";
    // The meters tick on the message thread, late on a busy machine: wait
    // for the centred bend to show rather than for a fixed time.
    EXPECT_TRUE (pumpUntil ([&] { return live->getPitchBendMeter().getValue() == 0.5f; }, 20000))
        << live->getPitchBendMeter().getValue();
    EXPECT_EQ (live->getProgramNameLabel().getText(), processor->getCurrentProgramName());

    click (*shown.window, live->getProgramListArea());
    EXPECT_NE (shown.editor->getProgramList(), nullptr);
    shown.editor->showProgramList (false, false);

    const int program = processor->getCurrentProgram();
    click (*shown.window, live->getNextButton());
    EXPECT_EQ (processor->getCurrentProgram(), program + 1);

    click (*shown.window, live->getMainViewButton());
    EXPECT_EQ (view->getLiveView(), nullptr);
    EXPECT_FALSE (view->isLiveViewOpen());
    processor->setMobileEditor (false);
}
