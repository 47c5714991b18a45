#pragma once

#include "effects/KdfxEffect.h"

#include <memory>

// Stereo feedback delay: more than two seconds of line per channel, read
// between samples; the echo passes a first-order high-pass and low-pass
// before it is fed back (Depth) and mixed to the output.
class ZalDelay : public KdfxEffect<6>
{
public:

    ZalDelay();
    ~ZalDelay() override;

    void process (const float* const* inputs, float* const* outputs, int numSamples) override;
    void reset() override;
    void clearTail() override;
    void prepare (double newSampleRate) override;

    int getLineLength() const { return length; }

private:
    void applyParameter (int index, float value) noexcept override;
    void takeUpSongPosition (int64_t songSample) noexcept override;
    void setTime (float time) noexcept;
    void setLowpass (float frequency) noexcept;
    void setHighpass (float frequency) noexcept;

    // A first-order section: y = a1 y[-1] + b0 x + b1 x[-1].
    struct Section
    {
        float a1 = 0.0f, b0 = 1.0f, b1 = 0.0f;
    };

    // tan of the corner's bilinear warp, the corner kept below Nyquist.
    double warpedCorner (float frequency) const noexcept;

    float bypassTarget = 0.0f, bypassSmoothed = 1.0f, bypassCoefficient = 0.0f;
    float feedbackTarget = 0.0f, feedbackSmoothed = 0.0f, feedbackCoefficient = 0.0f;
    float timeTarget = 0.0f, timeSmoothed = 0.0f, timeCoefficient = 0.0f;
    float wetTarget = 0.0f, wetSmoothed = 0.0f, wetCoefficient = 0.0f;
    Section highpass, lowpass;
    // Per channel: high-pass input and output, low-pass output, one sample back.
    float highpassIn1[2] {};
    float highpassOut1[2] {};
    float lowpassOut1[2] {};
    std::unique_ptr<float[]> line; // left half, then right half
    int length = 0;
    bool prepared = false; // silent until a host rate is known
    int writePosition = 0;
};
