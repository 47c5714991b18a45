#pragma once

#include "effects/KdfxCore.h"
#include "engine/ZalCore.h"
#include "processor/ZalAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

// Processors for tests. The test's main thread is JUCE's message thread. One
// processor stays alive for the whole run so the shared wave tables are
// loaded once (from the cache in the test HOME) and not freed in between.
namespace zaltest
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 256;

// The processor built when the run starts, before any test: in a fresh
// process its wave tables are still loading when the first test begins.
ZalAudioProcessor& firstProcessor();

// Constructed only: its loading thread may still run.
std::unique_ptr<ZalAudioProcessor> makeProcessor (bool standalone = false);
bool waitUntilLoaded (ZalAudioProcessor& processor, double timeoutSeconds = 600.0);
// Loaded and prepared; numOutputs 1 gives the single-channel host layout.
std::unique_ptr<ZalAudioProcessor> makeReadyProcessor (bool standalone = false, int numOutputs = 2,
                                                       double rate = testRate, int block = testBlock);

int parameterIndex (const char* identifier); // engine table row by identifier
juce::MidiBuffer noteWithBreath (int note, int position = 0);
// Renders numBlocks blocks; MIDI goes with the first one.
juce::AudioBuffer<float> render (ZalAudioProcessor& processor, int numBlocks, const juce::MidiBuffer& midi = {},
                                 int numChannels = 2, int block = testBlock);
float peak (const juce::AudioBuffer<float>& buffer);
// Equaliser and mixers at their top: the voice far beyond full scale.
void driveBeyondFullScale (ZalAudioProcessor& processor);
} // namespace zaltest
