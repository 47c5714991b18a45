/*
 * Draws a dimmed backdrop with a centred panel and lays out the texts, spinner and cancel button
 * on it. The button and two keys end in the one callback given at construction; nothing here
 * closes or deletes the component. paint and resized both measure from the centre, so their
 * offsets must change together.
 */
#include "gui/editor/UploadProgress.h"

#include "gui/editor/ZalLookAndFeel.h"

UploadProgressComponent::UploadProgressComponent (std::function<void()> onCancel) : cancelled (std::move (onCancel))
{
    titleLabel.setText ("Uploading...", juce::dontSendNotification);
    titleLabel.setFont (ZalLookAndFeel::font (20.0f));
    statusLabel.setText (TRANS ("Uploading..."), juce::dontSendNotification);
    statusLabel.setFont (ZalLookAndFeel::font (15.0f));
    for (auto* l : { &titleLabel, &statusLabel })
    {
        l->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*l);
    }
    spinner.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::white);
    // The bound progress value is -1, outside 0 to 1, so the bar shows endless activity and a
    // percentage would mean nothing.
    spinner.setPercentageDisplay (false);
    addAndMakeVisible (spinner);
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.onClick = [this] {
        if (cancelled)
            cancelled();
    };
    addAndMakeVisible (cancelButton);
    setWantsKeyboardFocus (true);
}

void UploadProgressComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xc0000000));
    g.setColour (juce::Colour (0xff323e44));
    g.fillRect (getWidth() / 2 - 260, getHeight() / 2 - 84, 520, 168);
}

void UploadProgressComponent::resized()
{
    const int cx = getWidth() / 2;
    const int cy = getHeight() / 2;
    titleLabel.setBounds (cx - 244, cy - 80, 420, 32);
    statusLabel.setBounds (cx - 244, cy - 40, 420, 32);
    spinner.setBounds (cx + 180, cy - 72, 56, 56);
    cancelButton.setBounds (cx - 60, cy + 48, 120, 24);
}

bool UploadProgressComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
    {
        // Not triggerClick: that would wait for a posted message.
        if (cancelled)
            cancelled();
        return true;
    }
    // Unhandled keys go on to the parent component.
    return false;
}
