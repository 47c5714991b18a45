/*
 * Lays out the UI page once, at fixed bounds, in its constructor. The page owns its controls and
 * lends raw pointers to the base class, whose shared set-up and click handler work on them.
 */
#include "gui/settings/IphoneUISerttingsComponent.h"

#include "gui/settings/SettingsControls.h"

using namespace zal::settings;
using R = juce::Rectangle<int>;

IphoneUISerttingsComponent::IphoneUISerttingsComponent (ZalAudioProcessor* p) : SettingsComponentBase (p)
{
    label (*this, knobModeCaption, TRANS ("Knob Mode"), R (16, 8, 104, 24));
    toggle (*this, rotary, TRANS ("Rotary"), this, R (16, 32, 104, 24));
    toggle (*this, vertical, TRANS ("Vertical"), this, R (16, 64, 104, 24));
    button (*this, switchToDesktop, TRANS ("Switch to Desktop View"), this, R (328, 8, 224, 24));
    label (*this, viewSize, TRANS ("View Size"), R (328, 48, 80, 24));
    button (*this, small, TRANS ("Small"), this, R (408, 48, 64, 24));
    button (*this, large, TRANS ("Large"), this, R (488, 48, 64, 24));
    comboBox (*this, language, this, R (144, 32, 112, 24));
    label (*this, languageCaption, TRANS ("Language"), R (144, 8, 112, 24));
    // Works through the click callback the set-up installs.
    toggle (*this, fullscreen, TRANS ("Fullscreen"), nullptr, R (408, 80, 110, 24));
    button (*this, wifi, TRANS ("Wi-Fi Connection"), this, R (144, 80, 144, 24));
    // Starts at y 56, where the language box ends (32 + 24), so the note reads as belonging to it.
    label (*this, restartNote, TRANS ("* Restart is required"), R (144, 56, 112, 16), 12.0f);

    // Borrowed pointers for the base class. Fill them in before setUpControls() runs, and add a
    // line here for a new control that the shared code should handle.
    rotaryToggle = rotary.get();
    verticalToggle = vertical.get();
    switchToDesktopButton = switchToDesktop.get();
    viewSizeLabel = viewSize.get();
    smallViewButton = small.get();
    largeViewButton = large.get();
    languageBox = language.get();
    fullscreenToggle = fullscreen.get();
    wifiButton = wifi.get();
    // The overlay's pane leaves 143 - 29 = 114 rows for a page; the lowest controls here end at 80
    // + 24 = 104.
    setSize (568, 111);
    setUpControls();
}

IphoneUISerttingsComponent::~IphoneUISerttingsComponent() = default;
