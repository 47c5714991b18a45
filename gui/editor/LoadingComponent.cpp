/*
 * Lays a three-quarters opaque black veil over its area, with a spinner that runs from the start
 * and a message that stays hidden until asked for.
 */
#include "gui/editor/LoadingComponent.h"

#include "gui/editor/ZalLookAndFeel.h"

LoadingComponent::LoadingComponent()
{
    messageLabel.setText (TRANS ("Getting ready to play beautiful sounds...\nWe need to run this one-time setup. "
                                 "This might take a few minutes, please don't close the app."),
                          juce::dontSendNotification);
    messageLabel.setFont (ZalLookAndFeel::font (15.0f));
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setEditable (false);
    // Added without being made visible, so showOneTimeSetup (true) is what first reveals the
    // message.
    addChildComponent (messageLabel);

    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffffffff));
    progressBar.setPercentageDisplay (false);
    addAndMakeVisible (progressBar);
    setSize (640, 320);
}

void LoadingComponent::showOneTimeSetup (bool generating)
{
    messageLabel.setVisible (generating);
}

void LoadingComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xc0000000));
}

void LoadingComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // At 640 x 320 the message spans y 72 to 128 and the spinner 144 to 208, leaving 16 between
    // them.
    messageLabel.setBounds (w / 2 - (w - 32) / 2, h / 2 - 88, w - 32, 56);
    // Width equal to height: the look-and-feel draws the circular spinner.
    progressBar.setBounds (w / 2 - 32, h / 2 - 16, 64, 64);
}
