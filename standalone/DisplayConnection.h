#pragma once

#include <juce_core/juce_core.h>

namespace zal::standalone
{
// Why the program cannot show a window, or empty when JUCE's X connection is
// open. An unset DISPLAY names no display: JUCE would guess ":0.0", which
// may be another user's screen or none.
juce::String whyNoDisplay();
} // namespace zal::standalone
