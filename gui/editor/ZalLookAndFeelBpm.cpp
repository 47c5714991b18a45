/*
 * Names the note length a rate knob stands on, from 4/1 to 1/128, by using the slider's value as a
 * table index.
 */
#include "gui/editor/ZalLookAndFeelBpm.h"

#include <cmath>

namespace
{
const char* const noteLengths[ZalLookAndFeelBpm::numNames] = {
    "4/1", "3/1", "2/1", "1/1", "1/2.", "1/2", "1/4.", "1/2T", "1/4", "1/8.", "1/4T", "1/8",
    "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/64.", "1/32T", "1/64", "1/64T", "1/128",
};
} // namespace

juce::String ZalLookAndFeelBpm::textFor (double value)
{
    // A slider given a wider range must not read past the table.
    const double index = std::isnan (value) ? 0.0 : juce::jlimit (0.0, (double) (numNames - 1), std::trunc (value));
    // 6.9 is cut to 6 and reads "1/4."; 40 is held at 22 and reads "1/128".
    return noteLengths[(int) index];
}

juce::String ZalLookAndFeelBpm::getSliderValueText (juce::Slider& slider)
{
    return textFor (slider.getValue());
}
