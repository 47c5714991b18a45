#include "../GuiFixture.h"

#include "gui/editor/ZalAlertComponent.h"

using namespace guitest;

namespace
{
ZalAlertComponent* openAlert (ZalAudioProcessorEditor& editor)
{
    return findChild<ZalAlertComponent> (*editor.getCurrentView());
}
} // namespace

// Guards against the question in the plug-in, against asking again after
// "Do not show this again", and against the downloads page opening for "No".
TEST (InstallQuestion, StandaloneOnlyAndRemembered)
{
    StandaloneProperties app ("InstallQuestionTest");
    juce::Array<juce::URL> opened;
    auto previous = ZalAudioProcessorEditor::downloadsPageLauncher();
    ZalAudioProcessorEditor::downloadsPageLauncher() = [&opened] (const juce::URL& url) { opened.add (url); };
    ASSERT_FALSE (ZalAudioProcessorEditor::isPluginInstalled());

    {
        // The plug-in never asks.
        auto plugin = makeProcessor (false);
        auto editor = openEditor (*plugin);
        // The editor's timer (every 100 ms) asks at its first tick.
        ASSERT_TRUE (pumpPastTimersDueWithin (200));
        EXPECT_EQ (openAlert (*editor), nullptr);
    }

    auto processor = makeProcessor (true);
    {
        // "No" without the toggle: asked again at the next start.
        auto editor = openEditor (*processor);
        ASSERT_TRUE (pumpUntil ([&] { return openAlert (*editor) != nullptr; }, 2000));
        auto* alert = openAlert (*editor);
        EXPECT_EQ (alert->getButton (1).getButtonText(), "Yes");
        savePng (*editor->getCurrentView(), "install-question-en");
        alert->finish (2);
        EXPECT_TRUE (opened.isEmpty());
    }
    {
        auto editor = openEditor (*processor);
        ASSERT_TRUE (pumpUntil ([&] { return openAlert (*editor) != nullptr; }, 2000));
        // "Yes" with "Do not show this again": the page opens, and never again.
        auto* alert = openAlert (*editor);
        alert->getToggleButton().setToggleState (true, juce::dontSendNotification);
        alert->finish (1);
        ASSERT_EQ (opened.size(), 1);
        EXPECT_EQ (opened[0].toString (false), ZalAudioProcessorEditor::downloadsPage);
    }
    {
        auto editor = openEditor (*processor);
        ASSERT_TRUE (pumpPastTimersDueWithin (200));
        EXPECT_EQ (openAlert (*editor), nullptr);
    }
    ZalAudioProcessorEditor::downloadsPageLauncher() = previous;
}

// Guards against the check looking in the Windows folders instead of the
// places a Linux host scans.
TEST (InstallQuestion, FindsTheUserPluginFolder)
{
    EXPECT_FALSE (ZalAudioProcessorEditor::isPluginInstalled());
    const auto bundle = testHome().getChildFile (".vst3/ZAL3.vst3");
    ASSERT_TRUE (bundle.createDirectory());
    EXPECT_TRUE (ZalAudioProcessorEditor::isPluginInstalled());
    bundle.deleteRecursively();
    const auto locations = ZalAudioProcessorEditor::pluginSearchLocations();
    EXPECT_TRUE (locations.contains (juce::File ("/usr/lib/vst3/ZAL3.vst3")));
    EXPECT_TRUE (locations.contains (juce::File ("/usr/local/lib/vst3/ZAL3.vst3")));
}
