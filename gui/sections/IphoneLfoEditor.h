#pragma once

#include "gui/editor/ZalLookAndFeelBpm.h"
#include "gui/sections/IphoneEditorBase.h"
#include "gui/sections/LfoDisplayTap.h"

#include <array>

class ZalLed;

// Both LFOs: wave, rate (or tempo division while synchronised), note and
// tempo sync, and an LED showing each LFO's output.
class IphoneLfoEditor : public IphoneEditorBase
{
public:
    IphoneLfoEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneLfoEditor() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void timerCallback() override;
    void resized() override;

private:
    void handlePendingFlags() override;
    void updateSyncDisplay();

    ZalLookAndFeelBpm lookAndFeelBpm;
    std::atomic<bool> syncDisplayDirty { false };
    std::shared_ptr<LfoDisplayTap> lfoTap;
    std::array<LfoDisplayTap::Reader, 2> lfoReaders {};

    std::unique_ptr<juce::Label> lfo1Title;
    std::unique_ptr<juce::Slider> rate1Knob, rate2Knob;
    std::unique_ptr<juce::ToggleButton> note1Switch, bpm1Switch, note2Switch, bpm2Switch;
    std::unique_ptr<juce::Label> lfo2Title;
    std::unique_ptr<juce::ComboBox> wave1Box, wave2Box;
    std::unique_ptr<juce::Label> wave1Caption, rate1Caption, sync1Caption, wave2Caption, rate2Caption, sync2Caption;
    std::unique_ptr<ZalLed> led1, led2;
    std::unique_ptr<juce::Slider> division1Knob, division2Knob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneLfoEditor)
};
