#pragma once

#include "engine/ParameterInfo.h"
#include "engine/UsableSampleRate.h"

#include <string>

// Base of every effect in the chain. Any thread may set a parameter: the
// setter stores the plain value and marks it. Only the audio thread (the one
// that calls process) derives the DSP values, from the stored value, before
// the next block; so what plays is always what is stored, whole, whichever
// threads set it.
class KdfxCore
{
public:
    KdfxCore();
    virtual ~KdfxCore();

    KdfxCore (const KdfxCore&) = delete;
    KdfxCore& operator= (const KdfxCore&) = delete;

    virtual int getNumParameters() const = 0;
    virtual const ParameterInfo* getParameterInfo (int index) const = 0;
    virtual float getParameterByName (const char* identifier) const;
    virtual float getParameter (int index) const = 0;
    virtual void setParameterByName (const char* identifier, float value);
    // Any thread. The value is stored at once; it plays from the first sample
    // of the next block.
    virtual void setParameter (int index, float value) = 0;
    virtual float getUnityValue() const { return 1.0f; }
    virtual std::string getParameterText (int index) const;
    virtual void setParameterFromText (int index, std::string text);
    virtual const std::string* getParameterChoices (int index, int& count) const;
    virtual void process (const float* const* inputs, float* const* outputs, int numSamples) = 0;
    virtual void reset() {}
    // Audio thread, before process(): the host's transport starts rolling, or
    // jumps, to this song position (host samples) while nothing sounds. The
    // settings play at once; free-running modulation and the segment grid
    // follow the song until leaveSongPosition().
    virtual void restartAtSongPosition (int64_t songSample) { (void) songSample; }
    // Audio thread: the transport stopped, or started or jumped while sound
    // passed; modulation runs on by itself.
    virtual void leaveSongPosition() {}
    // Clears the lines and filter states that still hold the effect's tail.
    virtual void clearTail() {}
    virtual void prepare (double newSampleRate) { sampleRate = zal::usableSampleRate (newSampleRate); }

    int getParameterIndex (const char* identifier) const;
    float smoothingCoefficient (float speed) const;

    // The processor's per-block bypass flag. Audio thread only: the stored
    // Bypass keeps the user's value.
    void setBypassForced (bool forced) noexcept { bypassForced = forced; }
    bool isBypassForced() const noexcept { return bypassForced; }

    double sampleRate = 44100.0;
    std::string name;

protected:
    // What an effect without its buffers outputs (before the first prepare).
    static void writeSilence (float* const* outputs, int numSamples) noexcept;

    static void smooth (float& value, float target, float coefficient) noexcept
    {
        value = (1.0f - coefficient) * target + coefficient * value;
    }

    float bypassTargetFor (float target) const noexcept { return bypassForced ? 1.0f : target; }

private:
    bool bypassForced = false;
};
