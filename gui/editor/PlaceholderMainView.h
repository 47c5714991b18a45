#pragma once

#include "gui/editor/MainComponentBase.h"

// A main view of the right size until the real views exist: the program
// number and name, and the loading screen while the wave tables load.
class PlaceholderMainView : public MainComponentBase
{
public:
    PlaceholderMainView (ZalAudioProcessor* processor, const juce::String& layoutName, int width, int height);
    ~PlaceholderMainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getNumberLabel() { return numberLabel; }
    juce::Label& getNameLabel() { return nameLabel; }

private:
    juce::Label numberLabel, nameLabel;
};
