/*
 * Measures and compares rendered takes sample by sample and prints the verdicts of checks.
 */
#include "tools/testhost/Takes.h"

#include <cmath>
#include <iostream>
#include <utility>

float peakOf (const Take& take)
{
    float peak = 0.0f;
    for (const auto* channel : { &take.left, &take.right })
        for (auto v : *channel)
            peak = juce::jmax (peak, std::abs (v));
    return peak;
}

float largestDifference (const Take& a, const Take& b, size_t& first)
{
    float largest = 0.0f;
    first = a.left.size();
    for (auto [x, y] : { std::pair { &a.left, &b.left }, std::pair { &a.right, &b.right } })
        for (size_t i = 0; i < juce::jmin (x->size(), y->size()); ++i)
            if ((*x)[i] != (*y)[i])
            {
                // The right channel comes second, so the minimum keeps the earlier start: left
                // from 500 and right from 20 gives 20.
                first = juce::jmin (first, i);
                largest = juce::jmax (largest, std::abs ((*x)[i] - (*y)[i]));
            }
    return largest;
}

juce::String decibelsOfPeak (float difference, float peak)
{
    // A difference of 0.001 at a peak of 0.1 gives -40.0. Both must be above zero for a finite
    // result.
    return juce::String (20.0 * std::log10 ((double) difference / (double) peak), 1) + " dB re peak";
}

bool report (bool ok, const juce::String& what)
{
    std::cout << (ok ? "PASS " : "FAIL ") << what << "\n";
    return ok;
}
