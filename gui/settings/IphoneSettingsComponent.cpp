/*
 * Builds the compact overlay from a title row and four tabbed pages, each a settings component of
 * its own made for the same processor. The constructor creates the controls, lends the close
 * button to the base class and then runs the shared set-up. Clicks arrive in buttonClicked(),
 * which asks the quit question itself and also passes the click on to the base class handler. The
 * answer comes back through the static quitAnswered(), which does not need the overlay any more.
 */
#include "gui/settings/IphoneSettingsComponent.h"

#include "addons/widgets/KdAlertComponent.h"
#include "gui/settings/IphoneAudioSettingsComponent.h"
#include "gui/settings/IphoneMidiSettingsComponent.h"
#include "gui/settings/IphonePresetsSettingsComponent.h"
#include "gui/settings/IphoneUISerttingsComponent.h"
#include "gui/settings/SettingsControls.h"

using namespace zal::settings;

IphoneSettingsComponent::IphoneSettingsComponent (ZalAudioProcessor* p) : SettingsComponentBase (p)
{
    // Qualified in full because the inherited closeButton member hides the function of the same
    // name.
    zal::settings::closeButton (*this, closeTextButton, this);
    label (*this, titleLabel, TRANS ("SETTINGS"), { 8, 8, 128, 24 }, 24.0f);
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtBottom);
    addAndMakeVisible (*tabs);
    tabs->setBounds (0, 32, 568, 143);
    button (*this, quitButton, TRANS ("Quit App"), this);
    styleCloseButton (*quitButton);
    quitButton->setVisible (false);

    tabs->setTabBarDepth (29);
    const juce::Colour tabColour (0xffd3d3d3);
    // The last argument hands ownership of the page to the tabbed component, so the plain new
    // needs no delete here.
    tabs->addTab (TRANS ("AUDIO"), tabColour, new IphoneAudioSettingsComponent (p), true);
    tabs->addTab (TRANS ("MIDI"), tabColour, new IphoneMidiSettingsComponent (p), true);
    tabs->addTab (TRANS ("PRESETS"), tabColour, new IphonePresetsSettingsComponent (p), true);
    tabs->addTab (TRANS ("UI"), tabColour, new IphoneUISerttingsComponent (p), true);
    tabs->setCurrentTabIndex (0);
    tabs->setOutline (0);
    tabs->setIndent (0);

    closeButton = closeTextButton.get();
    setUpControls();
    // The first setSize() calls resized(), which uses closeTextButton and quitButton unchecked, so
    // both must exist by now.
    setSize (568, 175);
}

IphoneSettingsComponent::~IphoneSettingsComponent() = default;

void IphoneSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202020));
}

void IphoneSettingsComponent::resized()
{
    // At a width of 568 the close button starts at 284 + 252 = 536 and ends at 560, 8 short of the
    // edge.
    closeTextButton->setBounds (getWidth() / 2 + 252, 8, 24, 24);
    quitButton->setBounds (getWidth() / 2 + 132, 8, 88, 24);
}

void IphoneSettingsComponent::buttonClicked (juce::Button* b)
{
    // The callback captures nothing, so an answer may arrive after the overlay is gone.
    if (b == quitButton.get())
        kdjuce::KdAlertComponent::showYesNo (alertParent(), TRANS ("Quit"), TRANS ("Are you sure to quit from the app?"),
                                             [] (int result) { quitAnswered (result); });
    // "X" deletes this overlay with its tabs.
    handleButtonClick (b);
}

void IphoneSettingsComponent::quitAnswered (int result)
{
    // Inside a host the message loop is the host's: never end it from here.
    if (result == 1)
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
}
