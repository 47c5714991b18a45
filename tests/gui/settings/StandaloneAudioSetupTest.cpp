#include "SettingsTestSupport.h"

#include "gui/settings/MacSettingsComponent.h"
#include "standalone/StandaloneWindow.h"

using namespace guitest;

// The standalone program's holder builds its processor here, as in the program.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZalAudioProcessor();
}

namespace
{
// A click at the centre of `c` through its window's peer, like real input.
void clickThroughPeer (juce::Component& c)
{
    auto* top = c.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = top->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                            juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            time + 50);
}
} // namespace

// Guards against the standalone program's device settings being out of reach:
// its native title bar hides the window's own Options button, so the
// settings page's button must open JUCE's device dialog; the plug-in has no
// such dialog and no button.
TEST (StandaloneAudioSetup, SettingsButtonOpensTheDeviceDialog)
{
    StandaloneProperties properties ("StandaloneAudioSetupTest");
    std::unique_ptr<juce::StandaloneFilterWindow> window (
        zal::standalone::createWindow ("ZAL3", properties.settings.get()));
    zal::standalone::installAudioSetupOpener ([&window] { return window != nullptr ? window->getPluginHolder() : nullptr; });
    window->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr; }));

    auto* processor = dynamic_cast<ZalAudioProcessor*> (window->getPluginHolder()->processor.get());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    ASSERT_TRUE (pumpUntil ([&] { return processor->isLoadingFinished(); }, 600000));
    auto* editor = dynamic_cast<ZalAudioProcessorEditor*> (processor->getActiveEditor());
    ASSERT_NE (editor, nullptr);
    editor->showSettings (true);
    auto* page = dynamic_cast<MacSettingsComponent*> (editor->getSettingsPage());
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (page->audioSetupButton->isShowing());
    EXPECT_EQ (deviceDialog(), nullptr);

    clickThroughPeer (*page->audioSetupButton);
    EXPECT_TRUE (pumpUntil ([] { return deviceDialog() != nullptr && deviceDialog()->isShowing(); }, 10000));
    if (auto* dialog = deviceDialog())
    {
        savePng (render (*dialog), "standalone-device-dialog");
        dialog->exitModalState (0);
        pumpUntil ([] { return deviceDialog() == nullptr; });
    }
    EXPECT_EQ (deviceDialog(), nullptr);

    zal::standalone::removeAudioSetupOpener();
    EXPECT_FALSE (ZalAudioProcessor::openAudioSetup()) << "no holder, no dialog";
    window.reset();
    ZalAudioProcessor::setStandaloneAppProperties (nullptr);

    // The plug-in: no button, and its handler opens nothing.
    auto plugin = makeProcessor();
    auto pluginEditor = openEditor (*plugin);
    pluginEditor->showSettings (true);
    page = dynamic_cast<MacSettingsComponent*> (pluginEditor->getSettingsPage());
    ASSERT_NE (page, nullptr);
    EXPECT_FALSE (page->audioSetupButton->isVisible());
    page->handleButtonClick (page->audioSetupButton);
    pumpPending();
    EXPECT_EQ (deviceDialog(), nullptr);
}
