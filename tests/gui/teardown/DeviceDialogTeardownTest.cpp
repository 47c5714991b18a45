#include "../GuiFixture.h"

#include "standalone/StandaloneWindow.h"

using namespace guitest;

// The standalone program's holder builds its processor here, as in the program.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZalAudioProcessor();
}

namespace
{
struct StandaloneSetUp
{
    StandaloneSetUp()
    {
        window.reset (zal::standalone::createWindow ("ZAL3", app.settings.get()));
        zal::standalone::installAudioSetupOpener ([this] { return window != nullptr ? window->getPluginHolder() : nullptr; });
        window->setVisible (true);
        pumpUntil ([this] { return window->getPeer() != nullptr; });
    }

    ~StandaloneSetUp()
    {
        zal::standalone::removeAudioSetupOpener();
        window.reset();
    }

    StandaloneProperties app { "DeviceDialogTeardownTest" };
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

// Guards against the program quitting (its window's close button, Ctrl+C)
// with the device dialog open: JUCE's modal manager owns the dialog and
// deletes it only when the library shuts down, after the window and the
// device manager the dialog listens to are gone.
TEST (DeviceDialogTeardown, ProgramQuitsWithTheDialogOpen)
{
    StandaloneSetUp s;
    auto* processor = dynamic_cast<ZalAudioProcessor*> (s.window->getPluginHolder()->processor.get());
    ASSERT_NE (processor, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return processor->isLoadingFinished(); }, 600000));

    ASSERT_TRUE (ZalAudioProcessor::openAudioSetup());
    ASSERT_TRUE (pumpUntil ([] { return deviceDialog() != nullptr && deviceDialog()->isShowing(); }, 10000));

    // The program's shutdown, then what the library does after it.
    zal::standalone::removeAudioSetupOpener();
    zal::standalone::closeWindow (s.window);
    juce::ModalComponentManager::deleteInstance();
    EXPECT_EQ (deviceDialog(), nullptr);
}
