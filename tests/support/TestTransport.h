#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A host's transport for tests, tools and benchmarks: standing or rolling,
// at a song position in samples with the beats a 120 bpm song has there
// (either may be left out), looping or not, with loop points in beats or
// without.
// The rendering thread moves it between blocks.
struct TestTransport : juce::AudioPlayHead
{
    static constexpr double sampleRate = 48000.0;
    static constexpr double samplesPerBeat = sampleRate / 2.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (rolling);
        if (givesSamples)
            position.setTimeInSamples (samples);
        position.setBpm (120.0);
        if (givesBeats)
            position.setPpqPosition ((double) samples / samplesPerBeat);
        position.setIsLooping (looping);
        position.setLoopPoints (loop);
        return position;
    }

    bool rolling = false;
    juce::int64 samples = 0;
    bool looping = false;
    juce::Optional<LoopPoints> loop;
    bool givesSamples = true, givesBeats = true;
};
