#pragma once

#include "gui/sections/IphoneEditorBase.h"

namespace kdjuce { class KdLed; }

// How the filters are connected: a choice and the matching diagram.
class IphoneRoutingEditor : public IphoneEditorBase
{
public:
    IphoneRoutingEditor (ZalAudioProcessor* processor, FlickListener* flickListener);
    ~IphoneRoutingEditor() override;

private:
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::ComboBox> connectionBox;
    std::unique_ptr<kdjuce::KdLed> diagram;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IphoneRoutingEditor)
};
