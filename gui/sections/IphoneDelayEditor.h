/*
 * Declares a delay page that can serve either delay, depending on the index passed to its
 * constructor.
 */
#pragma once

#include "gui/editor/ZalLookAndFeelHz.h"
#include "gui/editor/ZalLookAndFeelSec.h"
#include "gui/sections/FxEditorPageBase.h"

// One of the two delays: time, feedback, low and high pass, wet/dry and bypass.
class IphoneDelayEditor : public FxEditorPageBase
{
public:
    IphoneDelayEditor (ZalAudioProcessor* processor, FlickListener* flickListener, int delayIndex);
    ~IphoneDelayEditor() override;

    void resized() override;

private:
    // Fixed for the page's life, because the title and the bindings are derived from it once, in
    // the constructor.
    const int delayIndex;
    // Both label styles come before the knobs, so they are destroyed after the knobs that point to
    // them.
    ZalLookAndFeelHz lookAndFeelHz;
    ZalLookAndFeelSec lookAndFeelSec;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Slider> timeKnob, feedbackKnob, lowpassKnob, highpassKnob;
    std::unique_ptr<juce::ToggleButton> bypassSwitch;
    std::unique_ptr<juce::Label> timeCaption, feedbackCaption, lowpassCaption, highpassCaption;
    std::unique_ptr<juce::Slider> wetDryKnob;
    std::unique_ptr<juce::Label> wetDryCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneDelayEditor)
};
