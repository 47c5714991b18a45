#pragma once

#include "engine/LockFreeQueue.h"
#include "engine/ParameterInfo.h"
#include "engine/UsableSampleRate.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// Base of every effect in the chain. Setters store the plain value at once
// and queue the derived DSP values; process() applies the queue at 64-sample
// boundaries, so the audio state is only ever written on the audio thread.
//
// Threads: any thread may set parameters. The audio thread (the one that
// called beginAudioBlock()) queues onto a ring of its own without locking;
// every other thread queues onto a second ring, serialised among those
// threads by a mutex the audio thread never takes. The two rings are applied
// in the order their changes were queued, so the latest change of a value
// wins whichever thread made it.
class KdfxCore
{
public:
    struct ParameterChange
    {
        float* target = nullptr; // a float member of the effect
        float value = 0.0f;
        int sampleOffset = 0;
        uint32_t sequence = 0; // when it was queued, counted over both rings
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
    // Stores the plain value only (any thread); a later setParameter with it
    // brings the DSP values along.
    virtual void storeParameterValue (int index, float value) = 0;
    virtual float getUnityValue() const { return 1.0f; }
    virtual std::string getParameterText (int index) const;
    virtual void setParameterFromText (int index, std::string text);
    virtual const std::string* getParameterChoices (int index, int& count) const;
    virtual void process (const float* const* inputs, float* const* outputs, int numSamples) = 0;
    virtual void reset() {}
    // Audio thread, before process(): the host's transport starts rolling at
    // this song position (host samples), and free-running modulation follows.
    virtual void restartAtSongPosition (int64_t songSample) { (void) songSample; }
    // Clears the lines and filter states that still hold the effect's tail.
    virtual void clearTail() {}
    virtual void prepare (double newSampleRate) { sampleRate = zal::usableSampleRate (newSampleRate); }

    int getParameterIndex (const char* identifier) const;
    float smoothingCoefficient (float speed) const;

    // Marks the calling thread as the audio thread, before it sets anything
    // for the coming block.
    void beginAudioBlock() noexcept { audioThread.store (std::this_thread::get_id(), std::memory_order_release); }
    // Audio thread: queues the DSP values of the stored plain value again,
    // behind every change queued before this call, and stores nothing. The
    // value is read after its place in the order is taken, so a value that
    // another thread stores meanwhile is neither overwritten nor overtaken.
    void requeueStoredValue (int index);

    // The processor's per-block bypass flag. Audio thread only: it bypasses
    // the queues, so the stored Bypass keeps the user's value.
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

    // True inside requeueStoredValue: setters then queue without storing.
    bool isRequeueing() const noexcept { return onAudioThread() && requeueing; }

private:
    using ParameterQueue = LockFreeQueue<ParameterChange, queueCapacity>;
    ParameterQueue parameterQueue; // every thread but the audio thread
    ParameterQueue audioQueue;     // the audio thread only

    // Applies the due changes of both rings, oldest first.
    template <typename IsDue>
    void applyChanges (IsDue&& isDue) noexcept;
    bool onAudioThread() const noexcept { return audioThread.load (std::memory_order_acquire) == std::this_thread::get_id(); }

    bool bypassForced = false;
    std::mutex parameterQueueMutex;
    std::atomic<std::thread::id> audioThread {};
    std::atomic<uint32_t> changesQueued { 0 };
    bool requeueing = false;       // audio thread only
    uint32_t requeueSequence = 0;  // audio thread only
};
