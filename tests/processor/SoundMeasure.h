#pragma once

#include "processor/ZalAudioProcessor.h"

// Measurements of a played sound, shared by the factory sound tests and the
// factory bank tool (which prints them while the sounds are voiced).
namespace zalmeasure
{
// A breath swell on one note: breath rises over 0.6 s and holds; from
// releaseSeconds on it falls to nothing over 0.4 s and the note ends at
// releaseSeconds + 0.4 s, when that lies inside the rendered time.
juce::AudioBuffer<float> playSwell (ZalAudioProcessor& processor, int note, double rate, int block,
                                    double seconds, double releaseSeconds);

// Fundamental of the summed channels by normalised autocorrelation; 0 when none.
double detectFrequency (const juce::AudioBuffer<float>& audio, int from, int length, double rate);

// Mean level of both channels over [from, to) in dB full scale.
double rmsDb (const juce::AudioBuffer<float>& audio, int from, int to);

// The largest step between neighbouring samples in the first numSamples: a click.
float largestStep (const juce::AudioBuffer<float>& audio, int numSamples);
} // namespace zalmeasure
