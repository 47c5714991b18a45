/*
 * Exercises the controls on the desktop and compact settings pages, checking that they show stored
 * state and write choices back to the engine or processor. A test builds a processor, sets any
 * starting values, shows an editor and opens the page, since a page reads its values when it is
 * built. It then works a control by a window click or a synchronous notification and checks the
 * stored value. Several tests open the page again to prove that the value comes from storage and
 * not from the old control. The language is kept in a settings file that outlives a test, so the
 * test that changes it puts English back.
 */
#include "SettingsTestSupport.h"

#include "engine/ZalCore.h"
#include "gui/settings/MacMiniSettingsComponent.h"
#include "gui/settings/MacSettingsComponent.h"

#include <cmath>

using namespace guitest;
using namespace settingstest;

namespace
{
// The cast gives null when the editor shows another kind of page, as in the compact layout, so
// callers assert on the result. After a second call, use the returned pointer and drop the earlier
// one.
MacSettingsComponent* openDesktopPage (ZalAudioProcessorEditor& editor)
{
    editor.showSettings (true);
    return dynamic_cast<MacSettingsComponent*> (editor.getSettingsPage());
}
} // namespace

// Guards against a controller list missing entries or names, a number shown
// under the wrong entry, an old out-of-range number selecting something, and
// a choice not reaching the engine (aftertouch must store 96).
TEST (SettingsControls, ControllerBoxesShowAndStoreTheEngineNumbers)
{
    auto processor = makeProcessor();
    auto& engine = processor->getEngine();
    // Set before the editor exists so the page has to pick them up: 96 is the last valid entry,
    // 200 lies past the list, and 5 is a named entry.
    engine.setBreathController (96);
    engine.setVibratoController (200);
    engine.setGlideController (5);
    ShownEditor shown (*processor);
    auto* page = openDesktopPage (*shown.editor);
    ASSERT_NE (page, nullptr);

    for (auto* box : { page->breathControllerBox, page->vibratoControllerBox, page->glideControllerBox })
    {
        // Indices 0 to 95 are the numbered controllers and index 96 is aftertouch, which makes 97
        // entries. ComboBox reserves item id 0 for no selection, so ids run one above the index
        // and the last is 97.
        ASSERT_EQ (box->getNumItems(), 97);
        EXPECT_EQ (box->getItemText (0), "00:BANK");
        EXPECT_EQ (box->getItemText (2), "02:BREATH");
        EXPECT_EQ (box->getItemText (3), "03");
        EXPECT_EQ (box->getItemText (90), "90");
        EXPECT_EQ (box->getItemText (95), "95:PHASER");
        EXPECT_EQ (box->getItemText (96), "AFT TOUCH");
        EXPECT_EQ (box->getItemId (96), 97);
    }
    EXPECT_EQ (page->breathControllerBox->getText(), "AFT TOUCH");
    // An index of -1 is ComboBox's answer when nothing is selected, so the stray number must leave
    // the box blank instead of falling back to some entry.
    EXPECT_EQ (page->vibratoControllerBox->getSelectedItemIndex(), -1) << "200 is no controller";
    EXPECT_EQ (page->vibratoControllerBox->getText(), "");
    EXPECT_EQ (page->glideControllerBox->getText(), "05:PORTA TIME");

    struct Choice { juce::ComboBox* box; int index; std::atomic<int32_t>* field; };
    // Covers the aftertouch entry, a named one, the lowest index and one from the middle. Vibrato
    // starts from the blank box left by 200, and glide changes twice to show that index 0 can be
    // left again.
    for (auto c : { Choice { page->vibratoControllerBox, 96, &engine.vibratoController },
                    Choice { page->breathControllerBox, 2, &engine.breathController },
                    Choice { page->glideControllerBox, 0, &engine.glideController },
                    Choice { page->glideControllerBox, 65, &engine.glideController } })
    {
        // The synchronous notification runs the box's handler before this call returns, so the
        // engine field can be read on the next line.
        c.box->setSelectedItemIndex (c.index, juce::sendNotificationSync);
        EXPECT_EQ (c.field->load(), c.index) << c.box->getText();
    }
    // Read again after both glide choices, to show that they left the breath number alone.
    EXPECT_EQ (engine.breathController.load(), 2);
}

// Guards against the tuning leaving 435 .. 445, an offset that is not
// 12 log2 (f / 440), and the page not showing the stored pitch again.
TEST (SettingsControls, TuningSliderClampsAndSetsTheOffset)
{
    auto processor = makeProcessor();
    auto& engine = processor->getEngine();
    ShownEditor shown (*processor);
    auto* page = openDesktopPage (*shown.editor);
    ASSERT_NE (page, nullptr);
    EXPECT_DOUBLE_EQ (page->tuningSlider->getValue(), 440.0);
    EXPECT_DOUBLE_EQ (page->tuningSlider->getMinimum(), 435.0);
    EXPECT_DOUBLE_EQ (page->tuningSlider->getMaximum(), 445.0);

    struct Case { double typed, pitch; };
    // Values outside the range land on its nearest end: 450 is stored as 445, an offset of 12 log2
    // (445 / 440), about 0.196 semitones, and 430 becomes 435, about -0.198. The 440 case must
    // stay last because the exact zero check after the loop relies on it.
    for (auto c : { Case { 442.5, 442.5 }, Case { 450.0, 445.0 }, Case { 430.0, 435.0 }, Case { 440.0, 440.0 } })
    {
        page->tuningSlider->setValue (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (engine.referencePitch.load(), c.pitch, 1e-9) << c.typed;
        EXPECT_NEAR (engine.tuningOffset.load(), 12.0 * std::log2 (c.pitch / 440.0), 1e-6) << c.typed;
    }
    EXPECT_EQ (engine.tuningOffset.load(), 0.0f) << "440 is exactly in tune";

    // A fractional pitch away from 440 would expose a new page that rounds the value or starts
    // from the default.
    page->tuningSlider->setValue (436.2, juce::sendNotificationSync);
    shown.editor->showSettings (true);
    page = dynamic_cast<MacSettingsComponent*> (shown.editor->getSettingsPage());
    EXPECT_NEAR (page->tuningSlider->getValue(), 436.2, 1e-9);
}

// Guards against the two knob-mode toggles disagreeing with the processor
// after a click (a click on the toggle that is on turns it off and selects
// the other mode), and the program-change toggle not being the filter's inverse.
TEST (SettingsControls, KnobModeAndProgramChangeToggles)
{
    auto processor = makeProcessor();
    ShownEditor shown (*processor);
    auto* page = openDesktopPage (*shown.editor);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (processor->getKnobMode(), 1);
    EXPECT_FALSE (page->rotaryToggle->getToggleState());
    EXPECT_TRUE (page->verticalToggle->getToggleState());

    // The steps build on each other from mode 1. Clicking rotary selects 0, clicking it again
    // turns it off and gives 1, clicking vertical while it is on gives 0, and clicking it once
    // more returns to 1.
    struct Step { juce::Button* clicked; int mode; };
    for (auto s : { Step { page->rotaryToggle, 0 }, Step { page->rotaryToggle, 1 }, Step { page->verticalToggle, 0 },
                    Step { page->verticalToggle, 1 } })
    {
        shown.window->click (*s.clicked);
        EXPECT_EQ (processor->getKnobMode(), s.mode) << s.clicked->getButtonText();
        EXPECT_EQ (page->rotaryToggle->getToggleState(), s.mode == 0);
        EXPECT_EQ (page->verticalToggle->getToggleState(), s.mode == 1);
    }

    // The plug-in ignores program changes until the user asks for them.
    EXPECT_TRUE (processor->getMidiProgramChangeFilter());
    EXPECT_FALSE (page->programChangeToggle->getToggleState());
    shown.window->click (*page->programChangeToggle);
    EXPECT_FALSE (processor->getMidiProgramChangeFilter());
    shown.window->click (*page->programChangeToggle);
    EXPECT_TRUE (processor->getMidiProgramChangeFilter());
    // Both values are changed behind the page's back to the opposite of what it last showed, so
    // only a page that reads the processor passes.
    processor->setMidiProgramChangeFilter (false);
    processor->setKnobMode (0);
    page = openDesktopPage (*shown.editor);
    EXPECT_TRUE (page->programChangeToggle->getToggleState());
    EXPECT_TRUE (page->rotaryToggle->getToggleState());
}

// Guards against a bypass toggle reaching the wrong effect, the processor's
// listeners not hearing of it, or the page not showing the stored flags.
TEST (SettingsControls, BypassTogglesForceTheirEffect)
{
    // Declared before the processor, so it is destroyed after it, even when a failed ASSERT
    // returns before the listener is removed.
    struct Heard : ZalAudioProcessor::Listener
    {
        void fxBypassChanged (int index, bool on) override { events.add (juce::String (index) + (on ? "+" : "-")); }
        juce::StringArray events;
    } heard;
    auto processor = makeProcessor();
    processor->addListener (&heard);
    ShownEditor shown (*processor);
    auto* page = openDesktopPage (*shown.editor);
    ASSERT_NE (page, nullptr);
    // The order matters: a toggle's position here is the index given to getFxBypass and reported
    // to the listener, from 0 for phaser to 4 for reverb.
    juce::Button* toggles[] = { page->phaserBypassToggle, page->chorusBypassToggle, page->delay1BypassToggle,
                                page->delay2BypassToggle, page->reverbBypassToggle };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE (toggles[i]->getToggleState());
        shown.window->click (*toggles[i]);
        // Looks at all five flags after each click. After the click for i = 2, flags 0 to 2 must
        // be set and 3 and 4 still clear.
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ (processor->getFxBypass (j), j <= i) << "after clicking " << i;
    }
    // A second click clears the flag again. The exact event string also fails if a change is
    // reported twice, out of order or under another index.
    shown.window->click (*page->chorusBypassToggle);
    EXPECT_EQ (heard.events.joinIntoString (" "), "0+ 1+ 2+ 3+ 4+ 1-");

    // Chorus is now off between effects that are on, so a page showing one state for all toggles
    // would fail.
    page = openDesktopPage (*shown.editor);
    EXPECT_TRUE (page->phaserBypassToggle->getToggleState());
    EXPECT_FALSE (page->chorusBypassToggle->getToggleState());
    EXPECT_TRUE (page->reverbBypassToggle->getToggleState());
    processor->removeListener (&heard);
}

// Guards against the language box not showing the saved choice, or a choice
// not being stored under "Language" in the settings file.
TEST (SettingsControls, LanguageBoxShowsAndStoresTheSavedKey)
{
    auto processor = makeProcessor();
    processor->setLanguage ("ja", true);
    ShownEditor shown (*processor);
    auto* page = openDesktopPage (*shown.editor);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->languageBox->getText(), "Japanese");
    EXPECT_EQ (page->languageBox->getNumItems(), 3);

    // Parses the file afresh on each call, so the checks see what was written and not what the
    // processor holds in memory. The two fallback texts tell a missing file from a missing entry
    // in the failure message.
    auto stored = [] {
        auto xml = juce::parseXML (ZalAudioProcessor::getSettingsFileLocation());
        if (xml == nullptr)
            return juce::String ("(no file)");
        for (auto* v : xml->getChildIterator())
            if (v->getStringAttribute ("name") == "Language")
                return v->getStringAttribute ("val");
        return juce::String ("(no key)");
    };
    EXPECT_EQ (stored(), "ja");
    page->languageBox->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (processor->language, "en");
    EXPECT_EQ (stored(), "en");
    // TRANS looks up the current translation, so this shows that the choice takes effect at once
    // as well as being saved.
    EXPECT_EQ (TRANS ("Yes"), "Yes");
    page->languageBox->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (stored(), "ja");
    EXPECT_EQ (TRANS ("Yes"), juce::String::fromUTF8 ("はい"));
    processor->setLanguage ("en", true); // the next processors read it
}

// Guards against the desktop view-size box and the layout buttons not
// reaching the processor's options and the editor window.
TEST (SettingsControls, ViewSizeAndLayoutSwitches)
{
    auto processor = makeProcessor();
    processor->setDesktopEditorSize (4);
    ShownEditor shown (*processor);
    auto* page = openDesktopPage (*shown.editor);
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->viewSizeBox->getSelectedId(), 4);
    // The page is laid out at half size and doubled: 876 by 444 becomes 1752 by 888 in its parent.
    // These bounds do not shrink with the view size, although step 4 makes the editor narrower
    // than 1752.
    EXPECT_EQ (page->getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (page->getBoundsInParent().getBottomRight(), juce::Point<int> (1752, 888));
    page->viewSizeBox->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor->getDesktopEditorSize(), 1);
    EXPECT_EQ (shown.editor->getWidth(), 876);
    EXPECT_EQ (shown.editor->getHeight(), 480);

    shown.window->click (*page->switchToMobile);
    EXPECT_TRUE (processor->getMobileEditor());
    EXPECT_EQ (shown.editor->getCurrentView(), shown.editor->getMobileView());

    shown.editor->showSettings (true);
    // In the compact layout the same showSettings call yields a different page class, so
    // openDesktopPage would return null here.
    auto* mini = dynamic_cast<MacMiniSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (mini, nullptr);
    EXPECT_EQ (mini->getBounds(), juce::Rectangle<int> (0, 0, 568, 320));
    shown.window->click (*mini->large);
    EXPECT_EQ (processor->getMobileEditorSize(), 2);
    EXPECT_EQ (shown.editor->getWidth(), 1136);
    // Clicks go through the window, so it is given the editor's new size before the next one.
    shown.window->setSize (shown.editor->getWidth(), shown.editor->getHeight());
    shown.window->click (*mini->small);
    EXPECT_EQ (processor->getMobileEditorSize(), 1);
    EXPECT_EQ (shown.editor->getWidth(), 568);
    shown.window->setSize (shown.editor->getWidth(), shown.editor->getHeight());
    shown.window->click (*mini->switchToDesktop);
    EXPECT_FALSE (processor->getMobileEditor());
    EXPECT_EQ (shown.editor->getCurrentView(), shown.editor->getDesktopView());
}

// Guards against "X" leaving the page (and the chooser it holds) behind.
TEST (SettingsControls, CloseButtonsDeleteThePage)
{
    auto processor = makeProcessor (true);
    ShownEditor shown (*processor);
    FakeFileDialogs dialogs;
    auto* page = openDesktopPage (*shown.editor);
    ASSERT_NE (page, nullptr);
    // A SafePointer turns null when its component is deleted, so this tells deletion from mere
    // hiding. The raw page pointer must not be used after the click.
    juce::Component::SafePointer<juce::Component> watch (page);
    shown.window->click (*page->closeTextButton);
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (shown.editor->getSettingsPage(), nullptr);

    processor->setMobileEditor (true);
    shown.editor->showSettings (true);
    auto* mini = dynamic_cast<MacMiniSettingsComponent*> (shown.editor->getSettingsPage());
    ASSERT_NE (mini, nullptr);
    watch = mini;
    shown.window->click (*mini->closeTextButton);
    EXPECT_EQ (watch, nullptr);
}
