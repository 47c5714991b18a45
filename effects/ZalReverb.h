#pragma once

#include "effects/KdfxEffect.h"
#include "effects/ReverbTank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Stereo reverb (ReverbTank: juce::Reverb's network, faster) with a smoothed
// bypass crossfade. The reverb's settings are derived like every other DSP
// value and handed to the reverb on the audio thread before each chunk (256
// samples on the grid counted since reset), after the chunk's changes.
class ZalReverb : public KdfxEffect<5>
{
public:
    static constexpr int chunkSize = 256;

    ZalReverb();
    ~ZalReverb() override;

    void process (const float* const* inputs, float* const* outputs, int numSamples) override;
    void reset() override;
    void clearTail() override;
    void prepare (double newSampleRate) override;

    // The settings the reverb runs with; read it only where audio is not running.
    const juce::Reverb::Parameters& getReverbSettings() const { return reverb.getParameters(); }

private:
    struct Settings
    {
        float roomSize = 0.0f, width = 0.0f, damping = 0.0f, wetLevel = 0.0f, dryLevel = 0.0f;
    };

    void applyParameter (int index, float value) noexcept override;
    void takeUpSongPosition (int64_t songSample) noexcept override;
    static void wetDryLevels (float w, float& wet, float& dry) noexcept;
    // Gives the settings that play to the reverb when they differ from its own.
    void handOverSettings() noexcept;
    // Where audio is stopped: bypass target and settings straight from the stored values.
    void takeStoredValues();

    ReverbTank reverb;
    Settings settings; // written only where the DSP values are, on the audio thread
    float bypassTarget = 0.0f, bypassSmoothed = 1.0f, bypassCoefficient = 0.0f;
    std::unique_ptr<float[]> scratch; // left chunk, then right chunk
};
