/*
 * Declares a page with a fixed set of parameters, so its constructor takes no index.
 */
#pragma once

#include "gui/sections/IphoneEditorBase.h"

// The third filter: on/off, stages, frequency, resonance and mix.
class IphoneFilter3Editor : public IphoneEditorBase
{
public:
    IphoneFilter3Editor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneFilter3Editor() override;

    void resized() override;

private:
    // Owned here; bindParameter is handed plain pointers to them.
    std::unique_ptr<juce::Slider> stagesKnob, frequencyKnob, resonanceKnob, mixKnob;
    std::unique_ptr<juce::Label> stagesCaption;
    std::unique_ptr<juce::ToggleButton> enabledSwitch;
    std::unique_ptr<juce::Label> title, frequencyCaption, resonanceCaption, mixCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneFilter3Editor)
};
