#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/ParameterInfo.h"
#include "engine/UsableSampleRate.h"

#include <cstdint>
#include <string>

// Base of every effect in the chain. Setters store the plain value at once
// and queue the derived DSP values; process() applies the queue at 64-sample
// boundaries, so the audio state is only ever written on the audio thread.
class KdfxCore
{
public:
    struct ParameterChange
    {
        float* target = nullptr; // a float member of the effect
        float value = 0.0f;
        int sampleOffset = 0;
    };

    static constexpr uint32_t queueCapacity = 1024;

    KdfxCore();
    virtual ~KdfxCore();

    KdfxCore (const KdfxCore&) = delete;
    KdfxCore& operator= (const KdfxCore&) = delete;

    virtual int getNumParameters() const = 0;
    virtual const ParameterInfo* getParameterInfo (int index) const = 0;
    virtual float getParameterByName (const char* identifier) const;
    virtual float getParameter (int index) const = 0;
    virtual void setParameterByName (const char* identifier, float value, int sampleOffset);
    virtual void setParameter (int index, float value, int sampleOffset) = 0;
    virtual float getUnityValue() const { return 1.0f; }
    virtual std::string getParameterText (int index) const;
    virtual void setParameterFromText (int index, std::string text);
    virtual const std::string* getParameterChoices (int index, int& count) const;
    virtual void process (const float* const* inputs, float* const* outputs, int numSamples) = 0;
    virtual void reset() {}
    virtual void prepare (double newSampleRate) { sampleRate = zal::usableSampleRate (newSampleRate); }

    int getParameterIndex (const char* identifier) const;
    float smoothingCoefficient (float speed) const;

    // The processor's per-block bypass flag. Audio thread only: it is the
    // audio thread's own path to the bypass, so the parameter queue keeps a
    // single producer and the stored Bypass keeps the user's value.
    void setBypassForced (bool forced) noexcept { bypassForced = forced; }
    bool isBypassForced() const noexcept { return bypassForced; }

    double sampleRate = 44100.0;
    std::string name;

protected:
    // Drops the change silently when the queue is full.
    void queueChange (float* target, float value, int sampleOffset) noexcept;
    // Applies every queued change due at or before the limit (unsigned compare).
    void applyChangesDue (unsigned limit) noexcept;
    // The end-of-block rule: applies every queued change with a non-negative offset.
    void applyChangesAtBlockEnd() noexcept;

    // Runs body (start, end) over the block in 64-sample segments, applying
    // the changes due in each segment before it.
    template <typename Body>
    void forEachSegment (int numSamples, Body&& body)
    {
        for (int start = 0; start < numSamples; start += 64)
        {
            applyChangesDue ((unsigned) start + 63u);
            body (start, start + 64 < numSamples ? start + 64 : numSamples);
        }
    }

    // What an effect without its buffers outputs (before the first prepare).
    static void writeSilence (float* const* outputs, int numSamples) noexcept;

    static void smooth (float& value, float target, float coefficient) noexcept
    {
        value = (1.0f - coefficient) * target + coefficient * value;
    }

    float bypassTargetFor (float queuedTarget) const noexcept { return bypassForced ? 1.0f : queuedTarget; }

    LockFreeQueue<ParameterChange, queueCapacity> parameterQueue;

private:
    bool bypassForced = false;
};
