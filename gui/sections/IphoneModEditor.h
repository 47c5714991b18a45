#pragma once

#include "gui/sections/IphoneEditorBase.h"

// Two adjacent modulation slots side by side: two sources, a destination
// and a depth each.
class IphoneModEditor : public IphoneEditorBase
{
public:
    IphoneModEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int firstSlot);
    ~IphoneModEditor() override;

    void resized() override;

private:
    const int firstSlot;
    const int slotParameterOffset;
    std::unique_ptr<juce::Label> leftTitle, rightTitle;
    std::unique_ptr<juce::Slider> leftDepthKnob, rightDepthKnob;
    std::unique_ptr<juce::ComboBox> leftSource1Box, leftSource2Box, leftDestinationBox;
    std::unique_ptr<juce::ComboBox> rightSource1Box, rightSource2Box, rightDestinationBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneModEditor)
};
