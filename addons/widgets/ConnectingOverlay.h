#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kdjuce
{

class KdWiFiSelector;

// Covers the Wi-Fi selector while a connection attempt runs (a spinner and
// Cancel) and after it failed ("Connection Failed" and OK).
class ConnectingOverlay : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Timer
{
public:
    explicit ConnectingOverlay (KdWiFiSelector* selector);
    ~ConnectingOverlay() override;

    void showConnecting (const juce::String& ssid);
    void showConnectionFailed();

    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String getLine() const { return statusLabel->getText(); }
    juce::TextButton& getActionButton() const { return *actionButton; }
    bool hasConnectionFailed() const { return hasFailed; }

    static constexpr int spinnerPeriodMs = 500;

private:
    KdWiFiSelector* selector;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::TextButton> actionButton;
    bool hasFailed = false;
    int spinnerIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectingOverlay)
};

} // namespace kdjuce
