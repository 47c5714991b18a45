/*
 * Collects a password over the Wi-Fi panel and hands it to the selector that owns the overlay. The
 * Connect button, the field's return callback and its listener callback all end in connect(),
 * while Cancel asks the selector to close the overlay. Either way the selector may delete this
 * object during the call, so each path makes that call its last act. The selector sets the name,
 * the bounds and the focus after adding the overlay to itself.
 */
#include "addons/widgets/PasswordInputOverlay.h"

#include "addons/widgets/KdWiFiSelector.h"

namespace kdjuce
{

namespace
{
std::unique_ptr<juce::Label> makeOverlayLabel (const juce::String& text, float height, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (juce::Font (height));
    label->setJustificationType (justification);
    label->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label->setEditable (false, false, false);
    return label;
}
} // namespace

PasswordInputOverlay::PasswordInputOverlay (KdWiFiSelector* owner)
    : selector (owner)
{
    titleLabel = makeOverlayLabel ("Enter WiFi Password", 24.0f, juce::Justification::centred);
    ssidLabel = makeOverlayLabel ("SSID: ", 15.0f, juce::Justification::centred);
    passwordLabel = makeOverlayLabel ("Password:", 15.0f, juce::Justification::centredLeft);

    passwordEditor = std::make_unique<KdTextEditor> ("passwordInput");
    passwordEditor->setMultiLine (false);
    passwordEditor->setReturnKeyStartsNewLine (false);
    passwordEditor->setReadOnly (false);
    passwordEditor->setScrollbarsShown (true);
    passwordEditor->setCaretVisible (true);
    passwordEditor->setPopupMenuEnabled (true);
    // Zero means no masking character, so the password is shown as it is typed.
    passwordEditor->setPasswordCharacter (0);
    passwordEditor->setScreenKeyboardEnabled (false);
    passwordEditor->addListener (this);
    passwordEditor->setReturnCallback ([this] { connect(); });

    connectButton = std::make_unique<juce::TextButton> ("Connect");
    connectButton->addListener (this);
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    cancelButton->addListener (this);

    for (juce::Component* c : { (juce::Component*) titleLabel.get(), (juce::Component*) ssidLabel.get(),
                                (juce::Component*) passwordLabel.get(), (juce::Component*) passwordEditor.get(),
                                (juce::Component*) connectButton.get(), (juce::Component*) cancelButton.get() })
        addAndMakeVisible (c);
}

PasswordInputOverlay::~PasswordInputOverlay()
{
    // Has to come first, while the editor still exists.
    passwordEditor->removeListener (this);
    cancelButton.reset();
    connectButton.reset();
    passwordEditor.reset();
    passwordLabel.reset();
    ssidLabel.reset();
    titleLabel.reset();
}

void PasswordInputOverlay::setNetworkName (const juce::String& ssid)
{
    ssidLabel->setText ("SSID: " + ssid, juce::dontSendNotification);
}

void PasswordInputOverlay::focusPassword()
{
    // Works only once the overlay is on screen, so the selector calls it last.
    passwordEditor->grabKeyboardFocus();
}

void PasswordInputOverlay::connect()
{
    // getText returns a string of its own, which survives the editor being deleted inside the
    // call. If the selector has no valid selection it returns at once, and the overlay stays open
    // with the text in place.
    selector->connectWithPassword (passwordEditor->getText());
}

void PasswordInputOverlay::buttonClicked (juce::Button* button)
{
    // Nothing may follow connect() here: the overlay and its buttons may be gone when it returns.
    if (button == connectButton.get())
        connect();
    else if (button == cancelButton.get())
        selector->closePasswordOverlay();
}

void PasswordInputOverlay::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Reached only where the field lets a Return through to its listeners.
    if (&editor == passwordEditor.get())
        connect();
}

void PasswordInputOverlay::paint (juce::Graphics& g)
{
    // An alpha of 0xc0 is about 75 percent black, so the panel beneath stays faintly visible.
    g.fillAll (juce::Colour (0xc0000000));
}

void PasswordInputOverlay::resized()
{
    const int w = getWidth();

    titleLabel->setBounds (16, 16, w - 32, 32);
    ssidLabel->setBounds (16, 56, w - 32, 24);
    passwordLabel->setBounds (16, 88, w - 32, 24);
    passwordEditor->setBounds (16, 120, w - 32, 24);
    // The buttons sit 8 pixels either side of the centre: at a width of 568, Cancel spans 148 to
    // 276 and Connect 292 to 420.
    connectButton->setBounds (w / 2 + 8, 160, 128, 24);
    cancelButton->setBounds (w / 2 - 136, 160, 128, 24);
}

} // namespace kdjuce
