#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The translucent screen a main view lays over itself while the wave tables
// are built or loaded: an endless spinner, and the one-time set-up message
// only while the tables are generated (a cache load takes a moment and says
// nothing).
class LoadingComponent : public juce::Component
{
public:
    LoadingComponent();

    void showOneTimeSetup (bool generating);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getMessageLabel() { return messageLabel; }
    juce::ProgressBar& getProgressBar() { return progressBar; }

private:
    double progress = -1.0; // outside 0..1: the bar spins without end
    juce::Label messageLabel;
    juce::ProgressBar progressBar { progress };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingComponent)
};
