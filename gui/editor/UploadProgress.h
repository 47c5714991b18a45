#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The in-window progress panel of an upload: it darkens its view and shows
// "Uploading...", a spinner and Cancel (also Escape and Return). Cancel only
// reports; the view stops the upload without waiting for it.
class UploadProgressComponent : public juce::Component
{
public:
    explicit UploadProgressComponent (std::function<void()> onCancel);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    juce::TextButton& getCancelButton() { return cancelButton; }
    juce::Label& getStatusLabel() { return statusLabel; }

private:
    std::function<void()> cancelled;
    double progress = -1.0;
    juce::Label titleLabel, statusLabel;
    juce::ProgressBar spinner { progress };
    juce::TextButton cancelButton;
};
