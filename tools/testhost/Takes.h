#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

// Two channels of a plug-in's output, rendered by the take checks and
// compared sample for sample.
struct Take
{
    std::vector<float> left, right;
};

// The largest magnitude on either channel.
float peakOf (const Take& take);

// The largest difference over the samples both takes have, and its first
// sample (a's length when none).
float largestDifference (const Take& a, const Take& b, size_t& first);

// A difference as "-96.3 dB re peak".
juce::String decibelsOfPeak (float difference, float peak);

// Prints "PASS what" or "FAIL what"; returns ok.
bool report (bool ok, const juce::String& what);
