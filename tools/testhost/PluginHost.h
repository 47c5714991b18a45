#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a VST3 bundle from its path the way a DAW does and drives it block
// by block: MIDI in, audio out, parameters by identifier, state chunks.
class PluginHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    // Accepts the bundle folder or any path inside it.
    static juce::File findBundle (const juce::File& path);

    bool load (const juce::File& bundle, juce::String& error);
    juce::AudioPluginInstance& plugin() { return *instance; }

    // One block; the MIDI events are placed at the given sample offsets.
    const juce::AudioBuffer<float>& render (const juce::MidiBuffer& midi = {});

    // The VST3 parameter ID that JUCE's wrapper derives from a parameter ID text.
    static juce::String vst3IdFor (const juce::String& parameterId);
    juce::AudioProcessorParameter* findParameter (const juce::String& parameterId);

    // A note with full breath, and whether a block is all zeros.
    static juce::MidiBuffer noteWithBreath (int note);
    // Breath down and every key an earlier render left down let go, so that
    // what follows starts the same each time: the host turns breath into a
    // parameter that only sends changes, and each repeated press counts.
    void releaseBreathAndKeys();
    static bool isSilent (const juce::AudioBuffer<float>& block);
    // Renders blocks until the output sounds (the wave tables are in), the
    // note with breath sent again every 20 blocks after one already sent;
    // false when the time-out passes first.
    bool waitUntilSounding (double timeoutMs);
    // load() and waitUntilSounding() for up to two minutes; prints a FAIL
    // line and returns false when either fails.
    bool loadUntilSounding (const juce::File& bundle);

    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

private:
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> buffer;
};
