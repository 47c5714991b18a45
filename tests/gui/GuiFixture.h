// The shared fixture of the GUI tests (editor, views, pages).
//
// - The test program runs on its own Xvfb (tests/widgets/GuiTestMain.cpp)
//   with JUCE's message manager on the test's main thread.
// - HOME is a fresh folder of this program (<test home>/gui/<program>), with
//   the shared wave cache linked in so the tables load quickly (a program
//   built with ZAL_GUI_TEST_BUILDS_TABLES builds them instead, slowly).
// - Editors come from the processor's createEditor, with the product editor
//   installed as the plug-in installs it.
// - TestWindow, pumpUntil, pumpPending, render and near come from
//   tests/widgets/WidgetTestSupport.h: a real window with synthesised mouse
//   and key input routed through its peer.
// - savePng writes <build>/gui-images/<name>.png: look at it.
#pragma once

#include "gui/editor/ZalAudioProcessorEditor.h"
#include "processor/AppSettingsFile.h"
#include "processor/ZalAudioProcessor.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace guitest
{
using widgettest::near;
using widgettest::pumpPending;
using widgettest::pumpUntil;
using widgettest::render;
using widgettest::TestWindow;

// This program's HOME.
juce::File testHome();

// A processor, by default with its wave tables loaded; `standalone` makes it
// believe it runs in the standalone program.
std::unique_ptr<ZalAudioProcessor> makeProcessor (bool standalone = false, bool waitForTables = true);

// The processor's active editor (the product editor), owned by the caller as
// a host owns it.
std::unique_ptr<ZalAudioProcessorEditor> openEditor (ZalAudioProcessor& processor);

// An editor shown in a window of its own size, as a host shows it.
struct ShownEditor
{
    explicit ShownEditor (ZalAudioProcessor& processor);
    ~ShownEditor();
    std::unique_ptr<TestWindow> window;
    ZalAudioProcessorEditor* editor = nullptr;
};

// The standalone program's properties file, in this program's HOME, given to
// the processor as the standalone program's while this lives; it starts empty.
struct StandaloneProperties
{
    explicit StandaloneProperties (const juce::String& applicationName);
    ~StandaloneProperties();
    std::unique_ptr<zal::AppSettingsFile> settings;
};

// Pumps the message loop until a timer started now with that interval has
// fired (bounded against a hang). JUCE calls due timers in the order they fall
// due, so every timer that was due within the interval has run by then: what
// such a timer would do has either happened or never will.
bool pumpPastTimersDueWithin (int milliseconds);

// Pumps the message loop until the view inside `editor` shows the program
// (its first update has filled the choice boxes), for pictures taken right
// after opening. False when that never happened (bounded against a hang).
bool waitUntilViewShowsProgram (juce::Component& editor);

// JUCE's audio and MIDI set-up dialog, when it is open.
juce::DialogWindow* deviceDialog();

// Writes the image (or a snapshot of the component) as a PNG under
// <build>/gui-images and returns the file.
juce::File savePng (const juce::Image& image, const juce::String& name);
juce::File savePng (juce::Component& component, const juce::String& name);

// Switches the process's texts: "en" or "ja".
void useLanguage (ZalAudioProcessor& processor, const juce::String& code);

// The first child of `parent` (at any depth) of type T, or null.
template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            return t;
        if (auto* t = findChild<T> (*child))
            return t;
    }
    return nullptr;
}
} // namespace guitest
