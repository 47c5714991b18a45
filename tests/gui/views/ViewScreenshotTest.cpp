// Pictures of the main views with a note playing, in English and Japanese:
// the desktop card at sizes 1 and 5, the compact view on every tab, the live
// view and the overlays the views open. Written to <build>/gui-images.
#include "ViewTestSupport.h"

#include "addons/widgets/KdLed.h"
#include "gui/editor/IphoneLiveViewComponent.h"
#include "gui/editor/IphoneMainComponent.h"
#include "gui/editor/MacCardComponent.h"

using namespace guitest;
using namespace viewtest;

namespace
{
// Lets the view's timer show the note: its meters tick on the message
// thread, so on a busy machine the ticks come late. Waits for the breath
// meter to move rather than for a fixed time, then for a scope frame.
bool settle (kdjuce::KdLed& breathMeter)
{
    const auto shown = pumpUntil ([&] { return breathMeter.getValue() > 0.5f; }, 20000);
    const auto until = juce::Time::getMillisecondCounter() + 60;
    pumpUntil ([&] { return juce::Time::getMillisecondCounter() >= until; }, 1000);
    return shown;
}
} // namespace

// Guards against a view that draws nothing where its meters are while a
// note plays, and against Japanese captions that draw as nothing.
TEST (ViewScreenshots, EveryViewInBothLanguagesWithANotePlaying)
{
    for (auto language : { juce::String ("en"), juce::String ("ja") })
    {
        auto processor = factoryProcessor();
        useLanguage (*processor, language);
        prepare (*processor);
        processor->setDesktopEditorSize (1);
        ShownEditor shown (*processor);
        auto* editor = shown.editor;
        ASSERT_NE (editor, nullptr);
        playNote (*processor);
        auto* card = dynamic_cast<MacCardComponent*> (editor->getCurrentView());
        ASSERT_NE (card, nullptr);
        EXPECT_TRUE (settle (card->getBreathMeter())) << "the breath meter follows the note's breath";
        savePng (render (*shown.window), "view-desktop-size1-" + language);

        processor->setDesktopEditorSize (5);
        shown.window->setSize (editor->getWidth(), editor->getHeight());
        playNote (*processor);
        card = dynamic_cast<MacCardComponent*> (editor->getCurrentView());
        ASSERT_NE (card, nullptr);
        EXPECT_TRUE (settle (card->getBreathMeter()));
        savePng (render (*shown.window), "view-desktop-size5-" + language);

        editor->showProgramList (true, false);
        pumpPending();
        savePng (render (*shown.window), "view-desktop-browser-" + language);
        editor->showProgramList (false, false);
        editor->showSettings (true);
        pumpPending();
        savePng (render (*shown.window), "view-desktop-settings-" + language);
        editor->showSettings (false);
        editor->showInfo (true);
        pumpPending();
        savePng (render (*shown.window), "view-desktop-info-" + language);
        editor->showInfo (false);

        processor->setMobileEditor (true);
        processor->setMobileEditorSize (2);
        shown.window->setSize (editor->getWidth(), editor->getHeight());
        auto* compact = dynamic_cast<IphoneMainComponent*> (editor->getCurrentView());
        ASSERT_NE (compact, nullptr);
        compact->toggleKeyboard();
        auto& tabs = compact->getSectionTabs();
        for (int t = 0; t < tabs.getNumTabs(); ++t)
        {
            tabs.setCurrentTabIndex (t);
            playNote (*processor);
            EXPECT_TRUE (settle (compact->getBreathMeter()));
            savePng (render (*shown.window),
                     "view-compact-tab" + juce::String (t) + "-" + tabs.getTabNames()[t].replace ("/", "") + "-" + language);
        }
        compact->toggleKeyboard();
        compact->showSettings (true);
        pumpPending();
        savePng (render (*shown.window), "view-compact-settings-" + language);
        compact->showSettings (false);
        compact->showProgramListForWrite (true);
        pumpPending();
        savePng (render (*shown.window), "view-compact-write-" + language);
        compact->showProgramListForWrite (false);
        editor->showProgramList (true, false);
        pumpPending();
        savePng (render (*shown.window), "view-compact-browser-" + language);
        editor->showProgramList (false, false);

        compact->showLiveView (true);
        auto* live = dynamic_cast<IphoneLiveViewComponent*> (compact->getLiveView());
        ASSERT_NE (live, nullptr);
        playNote (*processor);
        EXPECT_TRUE (settle (live->getBreathMeter()));
        savePng (render (*shown.window), "view-live-" + language);
        compact->showLiveView (false);

        releaseNote (*processor);
        processor->setMobileEditor (false);
        useLanguage (*processor, "en");
    }
}
