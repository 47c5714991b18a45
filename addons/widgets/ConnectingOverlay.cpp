/*
 * Shows the progress of a connection attempt and turns its single button into the matching call on
 * the selector. hasFailed decides: while it is false the timer turns the spinner and the button
 * cancels; once it is true the timer rests and the button closes the overlay. Both show methods
 * set flag, texts and timer together, so they can follow each other in either order.
 */
#include "addons/widgets/ConnectingOverlay.h"

#include "addons/widgets/KdWiFiSelector.h"

namespace kdjuce
{

ConnectingOverlay::ConnectingOverlay (KdWiFiSelector* owner)
    : selector (owner)
{
    statusLabel = std::make_unique<juce::Label> (juce::String(), "Connecting...");
    statusLabel->setFont (juce::Font (24.0f));
    statusLabel->setJustificationType (juce::Justification::centred);
    statusLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    statusLabel->setEditable (false, false, false);

    actionButton = std::make_unique<juce::TextButton> ("Cancel");
    actionButton->addListener (this);

    addAndMakeVisible (*statusLabel);
    addAndMakeVisible (*actionButton);
    startTimer (spinnerPeriodMs);
}

ConnectingOverlay::~ConnectingOverlay()
{
    // The timer stops before the label goes, because timerCallback writes to the label.
    stopTimer();
    actionButton.reset();
    statusLabel.reset();
}

void ConnectingOverlay::showConnecting (const juce::String& ssid)
{
    hasFailed = false;
    statusLabel->setText ("Connecting to: " + ssid, juce::dontSendNotification);
    actionButton->setButtonText ("Cancel");
    startTimer (spinnerPeriodMs);
}

void ConnectingOverlay::showConnectionFailed()
{
    hasFailed = true;
    statusLabel->setText ("Connection Failed", juce::dontSendNotification);
    actionButton->setButtonText ("OK");
    stopTimer();
}

void ConnectingOverlay::timerCallback()
{
    if (hasFailed)
        return;

    static const char* const spinner[] { "|", "/", "-", "\\" };
    // The index runs 1, 2, 3, 0, so the first tick after construction shows "/".
    spinnerIndex = (spinnerIndex + 1) % 4;
    statusLabel->setText (juce::String ("Connecting... ") + spinner[spinnerIndex], juce::dontSendNotification);
}

void ConnectingOverlay::buttonClicked (juce::Button* button)
{
    if (button != actionButton.get())
        return;

    // Either call deletes this overlay: touch nothing of it afterwards.
    if (hasFailed)
        selector->closeConnectingOverlay();
    else
        selector->cancelConnection();
}

void ConnectingOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xc0000000));
}

void ConnectingOverlay::resized()
{
    const int w = getWidth();

    statusLabel->setBounds (16, 16, w - 32, 32);
    // Half the button's width is taken off the middle: at w = 400 it spans 136 to 264.
    actionButton->setBounds (w / 2 - 64, 160, 128, 24);
}

} // namespace kdjuce
