#pragma once

#include "gui/editor/ZalLookAndFeel.h"

// Tempo-synced rate knobs: the note-length name of the value's index.
class ZalLookAndFeelBpm : public ZalLookAndFeel
{
public:
    static constexpr int numNames = 23;
    juce::String getSliderValueText (juce::Slider& slider) override;
    // Values outside 0 to 22 (or NaN) read as the nearest end of the table.
    static juce::String textFor (double value);
};
