#pragma once

#include "addons/widgets/KdTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kdjuce
{

class KdWiFiSelector;

// Covers the Wi-Fi selector while the user types the password of a secured
// network; Connect (or Return in the field) and Cancel call back into it.
class PasswordInputOverlay : public juce::Component,
                             public juce::Button::Listener,
                             public juce::TextEditor::Listener
{
public:
    explicit PasswordInputOverlay (KdWiFiSelector* selector);
    ~PasswordInputOverlay() override;

    void setNetworkName (const juce::String& ssid);
    void focusPassword();

    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getNameLine() const { return ssidLabel->getText(); }
    KdTextEditor& getPasswordEditor() const { return *passwordEditor; }
    juce::TextButton& getConnectButton() const { return *connectButton; }
    juce::TextButton& getCancelButton() const { return *cancelButton; }

private:
    // The selector may delete this overlay in either call.
    void connect();

    KdWiFiSelector* selector;
    std::unique_ptr<juce::Label> titleLabel;
    std::unique_ptr<juce::Label> ssidLabel;
    std::unique_ptr<juce::Label> passwordLabel;
    std::unique_ptr<KdTextEditor> passwordEditor;
    std::unique_ptr<juce::TextButton> connectButton;
    std::unique_ptr<juce::TextButton> cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PasswordInputOverlay)
};

} // namespace kdjuce
