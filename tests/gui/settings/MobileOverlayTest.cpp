#include "SettingsTestSupport.h"

#include "addons/widgets/KdWiFiSelector.h"
#include "gui/settings/IphoneAudioSettingsComponent.h"
#include "gui/settings/IphoneSettingsComponent.h"
#include "gui/settings/IphoneUISerttingsComponent.h"
#include "widgets/WiFiTestSupport.h"

using namespace guitest;
using namespace settingstest;

namespace
{
IphoneSettingsComponent* openOverlay (MainComponentBase& view)
{
    view.showSettings (true);
    return dynamic_cast<IphoneSettingsComponent*> (view.getSettingsOverlay());
}
} // namespace

// Guards against "X" leaving the overlay behind, the next one not starting
// fresh on "AUDIO", "Background" remembering a click, or "Quit App" showing.
TEST (MobileOverlay, CloseAndReopenStartsFresh)
{
    auto processor = makeProcessor();
    processor->setMobileEditor (true);
    ShownEditor shown (*processor);
    auto* view = shown.editor->getMobileView();
    ASSERT_NE (view, nullptr);
    auto* overlay = openOverlay (*view);
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 568, 175));
    EXPECT_EQ (view->getChildren().getLast(), overlay) << "the overlay lies on top";
    EXPECT_FALSE (overlay->quitButton->isVisible());
    EXPECT_EQ (overlay->tabs->getNumTabs(), 4);
    EXPECT_EQ (overlay->tabs->getTabNames(), juce::StringArray ({ "AUDIO", "MIDI", "PRESETS", "UI" }));

    auto* audio = dynamic_cast<IphoneAudioSettingsComponent*> (overlay->tabs->getTabContentComponent (0));
    ASSERT_NE (audio, nullptr);
    shown.window->click (*audio->background);
    EXPECT_TRUE (audio->background->getToggleState());
    overlay->tabs->setCurrentTabIndex (3);

    juce::Component::SafePointer<juce::Component> watch (overlay);
    shown.window->click (*overlay->closeTextButton);
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (view->getSettingsOverlay(), nullptr);

    overlay = openOverlay (*view);
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->tabs->getCurrentTabIndex(), 0);
    audio = dynamic_cast<IphoneAudioSettingsComponent*> (overlay->tabs->getTabContentComponent (0));
    EXPECT_FALSE (audio->background->getToggleState());

    // "Quit App" answered outside the standalone program ends nothing.
    IphoneSettingsComponent::quitAnswered (1);
    pumpPending();
    EXPECT_NE (view->getSettingsOverlay(), nullptr);
}

// Guards against the hidden Wi-Fi and full-screen controls doing harm when
// their handlers run: the selector must cover the view through the existing
// command layer and go when closed or when its page goes; full screen does
// nothing outside the standalone program.
TEST (MobileOverlay, WifiSelectorAndFullScreenHandlers)
{
    wifitest::FakeNetworkManager nm;
    nm.list ("Home:80:WPA2:yes\n");
    auto processor = makeProcessor();
    processor->setMobileEditor (true);
    ShownEditor shown (*processor);
    auto* view = shown.editor->getMobileView();
    auto* overlay = openOverlay (*view);
    ASSERT_NE (overlay, nullptr);
    auto* ui = dynamic_cast<IphoneUISerttingsComponent*> (overlay->tabs->getTabContentComponent (3));
    ASSERT_NE (ui, nullptr);
    EXPECT_FALSE (ui->wifiButton->isVisible());
    EXPECT_FALSE (ui->fullscreenToggle->isVisible());

    ui->handleButtonClick (ui->wifiButton);
    auto* selector = dynamic_cast<kdjuce::KdWiFiSelector*> (ui->getOverlay());
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getParentComponent(), view);
    EXPECT_EQ (selector->getBounds(), view->getLocalBounds());
    EXPECT_EQ (view->getChildren().getLast(), selector);
    ASSERT_GE (nm.calls().size(), 2u);
    EXPECT_EQ (nm.calls()[0].joinIntoString (" "), "sudo -n nmcli device wifi rescan");

    shown.window->click (selector->getCloseButton());
    pumpPending();
    EXPECT_EQ (ui->getOverlay(), nullptr);
    EXPECT_EQ (findChild<kdjuce::KdWiFiSelector> (*view), nullptr);

    // A selector still open when the overlay closes goes with it.
    ui->handleButtonClick (ui->wifiButton);
    ASSERT_NE (findChild<kdjuce::KdWiFiSelector> (*view), nullptr);
    view->showSettings (false);
    EXPECT_EQ (findChild<kdjuce::KdWiFiSelector> (*view), nullptr);

    overlay = openOverlay (*view);
    ui = dynamic_cast<IphoneUISerttingsComponent*> (overlay->tabs->getTabContentComponent (3));
    ui->fullscreenToggle->setToggleState (true, juce::dontSendNotification);
    ui->fullscreenToggle->onClick();
    EXPECT_FALSE (shown.editor->fullScreen) << "only the standalone program goes full screen";
}
