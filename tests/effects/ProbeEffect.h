#pragma once

#include "effects/KdfxEffect.h"

#include <algorithm>
#include <functional>
#include <utility>

// Holds the next setting thread that reaches it between its store and its
// mark, once, for as long as the function given runs.
struct HeldSetter
{
    static inline std::function<void()> holdOnce;

    static void valueStored (int) noexcept
    {
        if (auto hold = std::exchange (holdOnce, nullptr))
            hold();
    }
};

// An effect on the effects' own hand-over (KdfxEffect) whose DSP value is its
// Level itself, played as a gain. A test may hold the audio thread inside the
// apply of a row, and a setting thread between its store and its mark; and
// play a block of a constant input.
class ProbeEffect : public KdfxEffect<2, HeldSetter>
{
public:
    ProbeEffect() : KdfxEffect (rows)
    {
        name = "Probe";
        applyDefaults();
    }

    void process (const float* const* inputs, float* const* outputs, int numSamples) override
    {
        forEachSegment (numSamples, [&] (int start, int end) {
            for (int c = 0; c < 2; ++c)
                for (int i = start; i < end; ++i)
                    outputs[c][i] = inputs[c][i] * gain;
        });
    }

    void reset() override { resetToStoredValues(); }

    void playBlock()
    {
        float left[64], right[64];
        std::fill (left, left + 64, 0.5f);
        std::fill (right, right + 64, 0.5f);
        float* channels[2] = { left, right };
        process (channels, channels, 64);
    }

    // Runs inside every apply, after the value was read, with the row's index.
    std::function<void (int)> insideApply;

    // The value a row plays, as the audio thread last took it (read it where
    // no block runs).
    float playing (int row) const { return appliedValue (row); }

private:
    static constexpr ParameterInfo rows[2] = {
        { "Level", "Level", "", 0, 0.0f, 10.0f, 1.0f, 0.1f },
        { "Other", "Other", "", 0, 0.0f, 10.0f, 0.0f, 0.1f },
    };

    void applyParameter (int index, float value) noexcept override
    {
        if (index == 0)
            gain = value;
        if (insideApply)
            insideApply (index);
    }

    // Nothing smoothed, no LFO.
    void takeUpSongPosition (int64_t) noexcept override {}

    float gain = 0.0f;
};
