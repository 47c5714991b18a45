// The desktop card with a real processor and editor: its layout, the master
// knobs' bindings, gestures and automation, the effect indicators, the
// program display and the buttons' routing (its teardown under a running
// audio thread is in tests/gui/teardown, run under the address sanitizer).
#include "ViewTestSupport.h"

#include "../sections/SectionPages.h"
#include "addons/widgets/KdLed.h"
#include "gui/browsers/MacProgramListComponent.h"
#include "gui/editor/MacCardComponent.h"
#include "gui/editor/ZalFxTabbedComponent.h"
#include "gui/editor/ZalScope.h"

#include <thread>

using namespace guitest;
using namespace viewtest;

namespace
{
MacCardComponent* cardOf (ZalAudioProcessorEditor& editor)
{
    return dynamic_cast<MacCardComponent*> (editor.getDesktopView());
}
} // namespace

// Guards against controls drifting from their places on the card (the
// ones `resized` places included) and export/import shown in the plug-in.
TEST (DesktopCard, ChildrenAndBounds)
{
    for (bool standalone : { false, true })
    {
        auto processor = factoryProcessor (standalone);
        auto editor = openEditor (*processor);
        auto* card = cardOf (*editor);
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (card->getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 1752, 960));

        const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> table {
            { &card->getEffectsPane(), { 592, 712, 568, 173 } },
            { &card->getLfoModPane(), { 1168, 712, 568, 173 } },
            { &card->getPitchRoutingPane(), { 16, 712, 568, 173 } },
            { &card->getEqLowKnob(), { 1352, 40, 56, 56 } },
            { &card->getEqHighKnob(), { 1444, 40, 56, 56 } },
            { &card->getTuneKnob(), { 1532, 40, 56, 56 } },
            { &card->getLevelKnob(), { 1624, 40, 56, 56 } },
            { &card->getBreathResponseKnob(), { 1264, 40, 56, 56 } },
            { &card->getKeyboard(), { 48, 896, 744, 64 } },
            { &card->getScope(), { 832, 896, 456, 64 } },
            { &card->getBrowseButton(), { 712, 24, 112, 40 } },
            { &card->getProgramNameLabel(), { 208, 24, 376, 40 } },
            { &card->getProgramNumberLabel(), { 136, 24, 72, 40 } },
            { &card->getPreviousButton(), { 600, 24, 40, 40 } },
            { &card->getNextButton(), { 648, 24, 40, 40 } },
            { &card->getInfoButton(), { 848, 24, 40, 40 } },
            { &card->getImportButton(), { 904, 24, 40, 40 } },
            { &card->getExportButton(), { 960, 24, 40, 40 } },
            { &card->getWriteButton(), { 1016, 24, 40, 40 } },
            { &card->getUploadButton(), { 1072, 24, 40, 40 } },
            { &card->getSettingsButton(), { 1128, 24, 40, 40 } },
            { &card->getBreathMeter(), { 1352, 912, 152, 8 } },
        };
        for (size_t i = 0; i < table.size(); ++i)
        {
            EXPECT_EQ (table[i].first->getBounds(), table[i].second) << "row " << i;
            EXPECT_EQ (table[i].first->getParentComponent(), card) << "row " << i;
        }
        for (auto caption : { "EQ LOW", "EQ HIGH", "TUNE", "LEVEL" })
            EXPECT_NE (findText (*card, caption), nullptr) << caption;
        EXPECT_EQ (findText (*card, "EQ LOW")->getBounds(), juce::Rectangle<int> (1344, 8, 72, 24));
        EXPECT_EQ (findText (*card, "BREATH\nRESPONSE")->getBounds(), juce::Rectangle<int> (1248, 0, 88, 40));

        EXPECT_EQ (card->getExportButton().isVisible(), standalone);
        EXPECT_EQ (card->getImportButton().isVisible(), standalone);
        EXPECT_TRUE (card->getWriteButton().isVisible());
        EXPECT_EQ (card->getEffectsPane().getNumTabs(), 6);
        EXPECT_EQ (card->getEffectsPane().getCurrentTabIndex(), 0);
        EXPECT_EQ (card->getLfoModPane().getTabNames(),
                   juce::StringArray ({ "LFO", "MOD 1-2", "MOD 3-4", "MOD 5-6", "MOD 7-8" }));
        EXPECT_EQ (card->getLfoModPane().getCurrentTabIndex(), 1);
        EXPECT_EQ (card->getPitchRoutingPane().getTabNames(), juce::StringArray ({ "PITCH/GLIDE", "ROUTING" }));
        // A click on an empty part of the card takes no keyboard focus.
        EXPECT_FALSE (card->getMouseClickGrabsKeyboardFocus());
        bool self = false, children = false;
        card->getProgramNameLabel().getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (self) << "the name stays editable by click";
    }
}

// Guards against a master knob bound to the wrong parameter, a drag that is
// not one host gesture, and automation that does not move the knob or that
// writes the value back.
TEST (DesktopCard, KnobBindingsGesturesAndAutomation)
{
    auto processor = factoryProcessor();
    processor->setDesktopEditorSize (5);
    ShownEditor shown (*processor);
    auto* card = cardOf (*shown.editor);
    ASSERT_NE (card, nullptr);
    ASSERT_EQ (card->getNumBindings(), 5);
    const int expected[] { 121, 122, 128, 129, 144 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (card->getBinding (i).parameterIndex, expected[i]);
    EXPECT_EQ (card->findParameterIndex (&card->getTuneKnob()), 128);

    sectiontest::ParameterWatch watch (*processor);
    auto& tune = card->getTuneKnob();
    const auto centre = tune.getLocalBounds().getCentre().toFloat();
    drag (*shown.window, tune, centre, centre + juce::Point<float> (0.0f, -40.0f), 8);
    EXPECT_EQ (watch.begins (128), 1);
    EXPECT_EQ (watch.ends (128), 1);
    EXPECT_GT (watch.writes (128), 0);
    EXPECT_EQ (watch.totalGestures(), 2) << "only the tune knob's gesture";
    EXPECT_NE (tune.getValue(), 0.0);
    EXPECT_FLOAT_EQ (processor->getParameterPlainValue (128), (float) tune.getValue());

    // Host automation from another thread: the knob follows, nothing is written back.
    watch.reset();
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[128]);
    ASSERT_NE (parameter, nullptr);
    std::thread host ([parameter] { parameter->setValueNotifyingHost (parameter->convertTo0to1 (-20.0f)); });
    host.join();
    processor->applyPendingChanges();
    ASSERT_TRUE (pumpUntil ([&] { return tune.getValue() == -20.0; }));
    pumpPending();
    EXPECT_EQ (watch.writes (128), 1) << "only the host's own write";
    EXPECT_EQ (watch.totalGestures(), 0);
}

// Guards against indicators that follow only the Bypass parameters: an
// effect the settings force off must not show as active, and the news may
// come from any thread.
TEST (DesktopCard, EffectIndicators)
{
    auto processor = factoryProcessor();
    auto editor = openEditor (*processor);
    auto* card = cardOf (*editor);
    ASSERT_NE (card, nullptr);
    auto& pane = card->getEffectsPane();
    const int chorusBypass = processor->getFxParameterBaseIndex ("ZAL Chorus");
    EXPECT_EQ (card->getFxBypassParameterIndices()[2], chorusBypass);

    processor->setParameterPlainValue (chorusBypass, 0.0f);
    pumpPending();
    EXPECT_TRUE (pane.getTabIndicator (2));
    processor->setParameterPlainValue (chorusBypass, 1.0f);
    pumpPending();
    EXPECT_FALSE (pane.getTabIndicator (2)) << "the Bypass parameter switches it off";
    processor->setParameterPlainValue (chorusBypass, 0.0f);
    pumpPending();
    EXPECT_TRUE (pane.getTabIndicator (2));

    std::thread other ([&] { processor->setFxBypass (1, true); });
    other.join();
    pumpPending();
    EXPECT_FALSE (pane.getTabIndicator (2)) << "an effect forced off is not active";
    processor->setFxBypass (1, false);
    pumpPending();
    EXPECT_TRUE (pane.getTabIndicator (2));

    const bool phaser = pane.getTabIndicator (1);
    processor->setParameterPlainValue (128, 12.0f);
    pumpPending();
    EXPECT_EQ (pane.getTabIndicator (1), phaser) << "other parameters leave the indicators alone";
    processor->setFxBypass (4, true);
    pumpPending();
    EXPECT_TRUE (pane.getTabIndicator (0)) << "the exciter's indicator stays on";
    EXPECT_FALSE (pane.getTabIndicator (5));
    processor->setFxBypass (4, false);
}

// Guards against the program display showing the wrong number, the marker
// missing after a knob turn or staying after a program change.
TEST (DesktopCard, ProgramDisplayNumberAndMarker)
{
    auto processor = factoryProcessor();
    auto editor = openEditor (*processor);
    auto* card = cardOf (*editor);
    ASSERT_NE (card, nullptr);
    processor->setCurrentProgram (5);
    pumpPending();
    EXPECT_EQ (card->getProgramNumberLabel().getText(), " 005");
    EXPECT_EQ (card->getProgramNameLabel().getText(), processor->getCurrentProgramName());

    const float level = processor->getParameterPlainValue (129);
    card->getLevelKnob().setValue (level > 5.0f ? 2.0 : 8.0, juce::sendNotificationSync);
    pumpPending();
    EXPECT_EQ (card->getProgramNumberLabel().getText(), "*005");
    card->getLevelKnob().setValue (level, juce::sendNotificationSync);
    pumpPending();
    EXPECT_EQ (card->getProgramNumberLabel().getText(), " 005") << "back to the stored value";
}

// Guards against the card's own buttons reaching the wrong overlay: write
// opens the browser in write mode, BROWSE in select mode.
TEST (DesktopCard, ButtonsOpenTheirOverlays)
{
    auto processor = factoryProcessor();
    processor->setDesktopEditorSize (5);
    ShownEditor shown (*processor);
    auto* editor = shown.editor;
    auto* card = cardOf (*editor);
    ASSERT_NE (card, nullptr);

    click (*shown.window, card->getWriteButton());
    auto* list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->isWriteMode());
    editor->showProgramList (false, false);

    click (*shown.window, card->getBrowseButton());
    list = dynamic_cast<MacProgramListComponent*> (editor->getProgramList());
    ASSERT_NE (list, nullptr);
    EXPECT_FALSE (list->isWriteMode());
    EXPECT_EQ (list->getParentComponent(), card);
    editor->showProgramList (false, false);

    click (*shown.window, card->getInfoButton());
    EXPECT_NE (editor->getInfoPanel(), nullptr);
    editor->showInfo (false);
    click (*shown.window, card->getSettingsButton());
    EXPECT_NE (editor->getSettingsPage(), nullptr);
    editor->showSettings (false);

    const int program = processor->getCurrentProgram();
    click (*shown.window, card->getNextButton());
    EXPECT_EQ (processor->getCurrentProgram(), program + 1);
}

// Guards against a scope that repaints while nothing changes, or more often
// than 30 times a second while sound arrives.
TEST (DesktopCard, ScopeRepaintsOnlyWhileItsPictureChanges)
{
    auto processor = factoryProcessor();
    prepare (*processor);
    ShownEditor shown (*processor);
    auto* card = cardOf (*shown.editor);
    ASSERT_NE (card, nullptr);
    auto& scope = card->getScope();
    renderBlocks (*processor, 200); // silence: whatever was shown has scrolled out
    // Two of the scope's ticks: the last repaint after the sound, then rest.
    const int tickMs = 1000 / ZalScope::repaintHz + 1;
    ASSERT_TRUE (pumpPastTimersDueWithin (tickMs));
    ASSERT_TRUE (pumpPastTimersDueWithin (tickMs));
    const int idle = scope.getRepaintCount();
    renderBlocks (*processor, 20);
    // A repaint for the silent blocks would come at the next tick.
    ASSERT_TRUE (pumpPastTimersDueWithin (2 * tickMs));
    EXPECT_EQ (scope.getRepaintCount(), idle) << "silence repaints nothing";

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto start = juce::Time::getMillisecondCounter();
    renderBlocks (*processor, 4, midi);
    // Blocks keep coming, about as fast as they would play.
    auto playFor = [&] (int ms) {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        pumpUntil ([&] {
            renderBlocks (*processor, 1);
            return juce::Time::getMillisecondCounter() >= until;
        }, ms + 1000);
    };
    EXPECT_TRUE (pumpUntil ([&] {
        playFor (20);
        return scope.getRepaintCount() - idle > 3;
    }, 30000)) << "a playing note moves the scope";
    playFor (300);
    // Never more often than the tick, however busy the machine (it only makes them fewer).
    const double seconds = (juce::Time::getMillisecondCounter() - start) / 1000.0;
    EXPECT_LE (scope.getRepaintCount() - idle, (int) (ZalScope::repaintHz * seconds) + 2);
    releaseNote (*processor);
}
