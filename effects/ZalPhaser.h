#pragma once

#include "effects/KdfxEffect.h"


// Stereo phaser: four first-order all-pass stages per channel swept by one
// LFO, the right channel leading by the Stereo amount, with low-passed
// feedback and a signed wet/dry balance (negative inverts the phased signal).
class ZalPhaser : public KdfxEffect<6>
{
public:

    ZalPhaser();
    ~ZalPhaser() override;

    void process (const float* const* inputs, float* const* outputs, int numSamples) override;
    void reset() override;
    void clearTail() override;
    void prepare (double newSampleRate) override;

private:
    void applyParameter (int index, float value) noexcept override;
    void takeUpSongPosition (int64_t songSample) noexcept override;
    void updateMix() noexcept;
    void setSpeed (float speed) noexcept;

    float chainInput[2] {};
    float stageOutput[4][2] {};
    float lowpassState[2] {};
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float stereoTarget = 0.0f, stereoSmoothed = 0.0f, stereoCoefficient = 0.0f;
    float feedbackTarget = 0.0f, feedbackSmoothed = 0.0f, feedbackCoefficient = 0.0f;
    float lowpassTarget = 0.0f, lowpassSmoothed = 0.0f, lowpassCoefficient = 0.0f;
    float dryTarget = 0.0f, wetTarget = 0.0f, drySmoothed = 0.0f, wetSmoothed = 0.0f, mixCoefficient = 0.0f;
};
