#pragma once

#include "effects/KdfxEffect.h"

#include <memory>

// Stereo chorus: one modulated delay line per channel, swept by one triangle
// LFO in opposite directions on the two channels, without feedback.
class ZalChorus : public KdfxEffect<4>
{
public:

    ZalChorus();
    ~ZalChorus() override;

    void process (const float* const* inputs, float* const* outputs, int numSamples) override;
    void reset() override;
    void clearTail() override;
    void prepare (double newSampleRate) override;

    int getLineLength() const { return length; }

private:
    void applyParameter (int index, float value) noexcept override;
    void takeUpSongPosition (int64_t songSample) noexcept override;
    void setRate (float rate) noexcept;

    float bypassTarget = 0.0f, bypassSmoothed = 1.0f, bypassCoefficient = 0.0f;
    float mixTarget = 0.0f, mixSmoothed = 0.0f, mixCoefficient = 0.0f;
    float depthTarget = 0.0f, depthSmoothed = 1.0f, depthCoefficient = 0.0f;
    float lfoIncrement = 0.0f;
    float baseDelay = 0.0f;
    float maximumDepth = 0.0f;
    float lfoPhase = 0.0f;
    std::unique_ptr<float[]> line; // left half, then right half
    int length = 0;
    bool prepared = false; // silent until a host rate is known
    int writePosition = 0;
};
