// Event rings and parameter ramps of ZalCore.
#include "engine/ZalCore.h"

#include <cstdio>
#include <cstring>

// Carries value writes, notes and ramp requests from their callers to the voice, each due at a
// sample offset, and glides fields to new values. A push picks its lane by the calling thread;
// draining with a limit then applies the events due by that sample. Values land straight in their
// field, while a ramp request takes a slot that stepRamps moves one step per call. The bits of
// runningRamps must agree with the slots' samplesLeft, because stepping goes by that mask alone.
static_assert(ZalCore::numRampSlots <= 32, "runningRamps holds one bit a slot");

// Until the first beginAudioBlock() the stored id is the default one, which matches no running
// thread, so pushes go to the control lane.
bool ZalCore::onAudioThread() const
{
    return audioThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void ZalCore::beginAudioBlock()
{
    audioThread.store(std::this_thread::get_id(), std::memory_order_release);
    audioLive.store(true, std::memory_order_release);
}

void ZalCore::recordDrop(Drop report, bool resync)
{
    droppedEvents.fetch_add(1, std::memory_order_relaxed);
    // A lost value or ramp would leave its field at an old setting, so it requests a resync; a
    // lost note does not.
    if (resync)
        resyncPending.store(true, std::memory_order_release);
    // The audio thread never prints.
    if (report == Drop::silent || onAudioThread())
        return;
    std::printf(report == Drop::dataFull ? "Data queue full!!\n" : "Note event queue full!!\n");
}

void ZalCore::pushDataEvent(const DataEvent& event, Drop report)
{
    if (onAudioThread())
    {
        // During a resync the write goes straight to the field, so a burst of parameters takes no
        // room in the ring.
        if (applyImmediately)
            applyDataEvent(event);
        else if (!audioLane.data.push(event))
            recordDrop(report, true);
        return;
    }
    bool queued;
    {
        std::lock_guard<std::mutex> lock(controlLaneMutex);
        queued = controlLane.data.push(event);
    }
    // Reported after the lock is released, so printing does not hold up other producers.
    if (!queued)
        recordDrop(report, true);
}

// Notes and ramps share one ring, which keeps their order within a lane. With applyImmediately
// set, ramps start at once but notes still queue.
void ZalCore::pushNoteOrRamp(const NoteEvent& event)
{
    const bool isRamp = event.rampTarget != nullptr;
    if (onAudioThread())
    {
        if (applyImmediately && isRamp)
            startRamp(event.rampEndValue, event.rampTarget, event.rampSeconds);
        else if (!audioLane.notes.push(event))
            recordDrop(Drop::noteFull, isRamp);
        return;
    }
    bool queued;
    {
        std::lock_guard<std::mutex> lock(controlLaneMutex);
        queued = controlLane.notes.push(event);
    }
    if (!queued)
        recordDrop(Drop::noteFull, isRamp);
}

void ZalCore::pushData(float* target, float value, unsigned sampleOffset)
{
    pushDataEvent(DataEvent { target, nullptr, value, sampleOffset }, Drop::silent);
}

// The integer travels as raw bits in the float member, not converted: 1 arrives as integer 1, not
// as the bits of 1.0f.
void ZalCore::pushDataInt(int32_t* target, int32_t value, unsigned sampleOffset)
{
    float bits;
    std::memcpy(&bits, &value, sizeof(bits));
    pushDataEvent(DataEvent { target, nullptr, bits, sampleOffset }, Drop::silent);
}

// pointerValue must not be null: applyDataEvent() recognises a pointer event by it and would
// otherwise write only a 32-bit value.
void ZalCore::pushDataPointer(void* pointerField, void* pointerValue)
{
    pushDataEvent(DataEvent { pointerField, pointerValue, 0.0f, 0 }, Drop::dataFull);
}

void ZalCore::pushNoteEvent(int channel, int note, int velocity, unsigned sampleOffset)
{
    NoteEvent e;
    e.sampleOffset = sampleOffset;
    e.channel = channel;
    e.note = note;
    e.velocity = velocity;
    // Queued before the flag is raised, so a reader that acquires the flag finds the event in the
    // ring.
    pushNoteOrRamp(e);
    // Wake the voice even when the ring was full.
    std::atomic_ref<int32_t>(dspState->notePending).store(1, std::memory_order_release);
}

void ZalCore::pushRampEvent(float endValue, float* target, float seconds, unsigned sampleOffset)
{
    NoteEvent e;
    e.sampleOffset = sampleOffset;
    e.rampTarget = target;
    e.rampEndValue = endValue;
    e.rampSeconds = seconds;
    pushNoteOrRamp(e);
}

void ZalCore::applyDataEvent(const DataEvent& event)
{
    // Whole-word relaxed stores: a producer may read a field (a smoothing
    // time) while the render writes it.
    if (event.pointerValue != nullptr)
    {
        __atomic_store_n(static_cast<void**>(event.target), event.pointerValue, __ATOMIC_RELAXED);
    }
    else
    {
        uint32_t bits;
        std::memcpy(&bits, &event.value, sizeof(bits));
        __atomic_store_n(static_cast<uint32_t*>(event.target), bits, __ATOMIC_RELAXED);
    }
}

void ZalCore::applyNoteEvent(const NoteEvent& event)
{
    if (event.rampTarget != nullptr)
    {
        // A ramp leaves tailSamplesLeft alone, so it does not wake a resting voice.
        startRamp(event.rampEndValue, event.rampTarget, event.rampSeconds);
        return;
    }
    // Any note wakes the voice, from this sample on.
    dspState->tailSamplesLeft = dspState->tailLength + chunkSize;
    if (event.note == NoteEvent::allNotesOff)
        allNotesOff();
    else
        noteOn(event.note, event.velocity);
}

void ZalCore::drainNotes(EventLane& lane, unsigned limit)
{
    while (const NoteEvent* e = lane.notes.front())
    {
        // The limit is inclusive, and the first later event ends the drain: with limit 32, offsets
        // 0, 40, 8 yield only the first, and 8 waits behind 40.
        if (e->sampleOffset > limit)
            return;
        // Copied because a producer may reuse the slot once it is popped.
        const NoteEvent event = *e;
        lane.notes.pop();
        applyNoteEvent(event);
    }
}

void ZalCore::drainData(EventLane& lane, unsigned limit)
{
    while (const DataEvent* e = lane.data.front())
    {
        if (e->sampleOffset > limit)
            return;
        // Applied before the pop, as the event is read in place.
        applyDataEvent(*e);
        lane.data.pop();
    }
}

// Both rings of one kind drain in a fixed order: other threads' events
// first, then the audio thread's own (MIDI of the current block).
void ZalCore::processNoteEvents(unsigned limit)
{
    drainNotes(controlLane, limit);
    drainNotes(audioLane, limit);
}

void ZalCore::processDataEvents(unsigned limit)
{
    drainData(controlLane, limit);
    drainData(audioLane, limit);
}

void ZalCore::startRamp(float endValue, float* target, float seconds)
{
    int found = -1;
    for (int i = 0; i < numRampSlots; ++i)
        if (ramps[i].target == target)
        {
            // Reusing the field's own slot keeps two ramps from pulling at one field.
            found = i;
            break;
        }

    // For example, 0.05 s at 44100 Hz gives 2205 steps; less than one sample gives 0 and the value
    // is set at once.
    const int count = static_cast<int>(static_cast<double>(seconds) * sampleRate);
    if (!(count > 0)) // also catches a not-a-number time
    {
        *target = endValue;
        if (found >= 0)
        {
            ramps[found] = Ramp { &rampDummy, 0.0f, 0.0f, 0 };
            runningRamps &= ~(1u << found);
        }
        return;
    }

    int slot = found;
    if (slot < 0)
    {
        // Without a free slot, the ramp nearest its end gives way; on a tie the higher slot does,
        // so 300, 120, 120 picks the third.
        int fewest = 0x7fffffff;
        for (int i = 0; i < numRampSlots; ++i)
        {
            if (ramps[i].samplesLeft <= 0)
            {
                slot = i;
                break;
            }
            if (ramps[i].samplesLeft <= fewest)
            {
                fewest = ramps[i].samplesLeft;
                slot = i;
            }
        }
        Ramp& taken = ramps[slot];
        if (taken.samplesLeft > 0)
            *taken.target = taken.endValue; // the interrupted ramp jumps to its end
        else if (taken.target != &rampDummy)
            *taken.target = taken.endValue; // finished but not yet released
    }

    Ramp& r = ramps[slot];
    // Starts from the field's present value, so a retargeted ramp continues without a jump: 0.5 to
    // 1.0 in 4 steps adds 0.125 each.
    r.increment = (endValue - *target) / static_cast<float>(count);
    r.endValue = endValue;
    r.target = target;
    r.samplesLeft = count;
    runningRamps |= 1u << slot;
}

void ZalCore::stepRamps()
{
    // Only running slots, lowest first: most samples have none or one.
    for (uint32_t running = runningRamps; running != 0; running &= running - 1)
    {
        // The loop clears the lowest bit of a local copy, so 0b10100 visits slots 2 and 4 even as
        // finished ones leave runningRamps.
        const int i = __builtin_ctz(running);
        Ramp& r = ramps[i];
        *r.target += r.increment;
        if (--r.samplesLeft == 0)
        {
            // Ends exactly on its value, at its own sample.
            *r.target = r.endValue;
            r.target = &rampDummy;
            r.increment = 0.0f;
            runningRamps &= ~(1u << i);
        }
    }
}

void ZalCore::finishRamps()
{
    for (Ramp& r : ramps)
        if (r.target != &rampDummy)
            *r.target = r.endValue;
    // Must come after the end values are written, since it discards the targets.
    resetRamps();
}

// Reaches started ramps only; one still queued starts when it is drained.
void ZalCore::cancelRamp(const float* target)
{
    for (int i = 0; i < numRampSlots; ++i)
        if (ramps[i].target == target)
        {
            ramps[i] = Ramp { &rampDummy, 0.0f, 0.0f, 0 };
            runningRamps &= ~(1u << i);
        }
}

// Fields keep whatever value their ramp had reached. Free slots aim at rampDummy, never at null.
void ZalCore::resetRamps()
{
    for (Ramp& r : ramps)
        r = Ramp { &rampDummy, 0.0f, 0.0f, 0 };
    runningRamps = 0;
}
