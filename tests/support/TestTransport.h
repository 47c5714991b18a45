#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A host's transport for tests, tools and benchmarks: standing or rolling,
// at a song position in samples with the beats a 120 bpm song has there.
// The rendering thread moves it between blocks.
struct TestTransport : juce::AudioPlayHead
{
    static constexpr double sampleRate = 48000.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (rolling);
        position.setTimeInSamples (samples);
        position.setBpm (120.0);
        position.setPpqPosition ((double) samples / sampleRate * 2.0);
        return position;
    }

    bool rolling = false;
    juce::int64 samples = 0;
};
