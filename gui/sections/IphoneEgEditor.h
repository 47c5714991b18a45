/*
 * Declares an envelope page that owns its controls and can be created once per envelope.
 */
#pragma once

#include "gui/sections/IphoneEditorBase.h"

// One envelope generator: attack, decay, sustain, release and retrigger.
class IphoneEgEditor : public IphoneEditorBase
{
public:
    IphoneEgEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int egIndex);
    ~IphoneEgEditor() override;

    void resized() override;

private:
    // Counts from zero and is fixed for the page's lifetime, since the parameter bindings are
    // worked out from it in the constructor.
    const int egIndex;
    std::unique_ptr<juce::Slider> attackKnob;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Slider> decayKnob, sustainKnob, releaseKnob;
    std::unique_ptr<juce::ToggleButton> retriggerSwitch;
    std::unique_ptr<juce::Label> attackCaption, decayCaption, sustainCaption, releaseCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneEgEditor)
};
