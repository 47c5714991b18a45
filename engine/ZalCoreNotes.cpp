// MIDI input, controllers, and what notes do to the voice's key, gate,
// glide, velocity, envelope and LFO state.
#include "engine/ZalCore.h"

// Turns raw MIDI bytes into timed events and keeps the state of a single voice that follows one
// key at a time. Notes go into a queue with their sample offset, while bend, breath and the other
// controllers queue a target value plus a ramp for its smoothed copy. noteOn and noteOff work
// directly on the voice state: the key counts decide whether the gate opens, moves to another key
// or closes. Both share retriggerEnvelope, and a last release ends in releaseVoice, as does
// allNotesOff.
void ZalCore::handleMidiMessage(unsigned status, unsigned d1, unsigned d2, unsigned sampleOffset)
{
    // A data byte above 127 is malformed: ignore the message rather than
    // index past the per-key counts or read a wild controller value.
    if (d1 > 127 || d2 > 127)
        return;
    const int channel = static_cast<int>(status & 0x0f);
    switch ((status >> 4) & 0x0f)
    {
        case 0x8: pushNoteEvent(channel, static_cast<int>(d1), 0, sampleOffset); break;
        case 0x9: pushNoteEvent(channel, static_cast<int>(d1), static_cast<int>(d2), sampleOffset); break;
        case 0xB:
            // Number 96 stands for channel pressure in the case below, so real controllers from 96
            // up are dropped and cannot be mistaken for it.
            if (d1 < 96)
                handleController(0, static_cast<int>(d1), static_cast<int>(d2), sampleOffset);
            break;
        case 0xD: handleController(0, 96, static_cast<int>(d1), sampleOffset); break;
        // Two 7-bit halves make 0 to 16383; a centred wheel sends d2 = 64, d1 = 0, which gives
        // 8192 - 8192 = 0.
        case 0xE: setPitchBend(static_cast<int>((d2 << 7) | d1) - 8192, sampleOffset); break;
        default: break;
    }
}

void ZalCore::setPitchBend(int bend, unsigned sampleOffset)
{
    DspState& s = *dspState;
    pitchBendValue = bend;
    const float v = static_cast<float>(bend) * (1.0f / 8192.0f);
    pushData(&s.pitchBendTarget, v, sampleOffset);
    pushRampEvent(v, &s.pitchBend, std::atomic_ref<float>(s.pitchBendSmoothTime).load(std::memory_order_relaxed), sampleOffset);
}

void ZalCore::setBreath(int value, unsigned sampleOffset)
{
    DspState& s = *dspState;
    breathMsb = value;
    // The factor is 1/16383, so coarse 127 with fine 127 gives 1.0.
    const float b = static_cast<float>((value << 7) | breathLsb.load()) * 0.00006103888f;
    pushData(&s.breathTarget, b, sampleOffset);
    pushRampEvent(b, &s.breath, std::atomic_ref<float>(s.breathSmoothTime).load(std::memory_order_relaxed), sampleOffset);
}

// Queues nothing: the fine part is heard when the next coarse value arrives.
void ZalCore::setBreathFine(int value) { breathLsb = value; }

void ZalCore::handleController(int, int number, int value, unsigned sampleOffset)
{
    if (value < 0 || value > 127)
        return;
    DspState& s = *dspState;
    const float v = static_cast<float>(value) * 0.007874016f;
    // The smoothing times are written by the render (value events); read
    // them whole.
    const auto smoothTime = [](float& field) { return std::atomic_ref<float>(field).load(std::memory_order_relaxed); };

    // The tests are not exclusive: one controller assigned to several roles drives them all.
    if (number == vibratoController.load())
    {
        vibratoValue = value;
        pushData(&s.vibratoTarget, v, sampleOffset);
        pushRampEvent(v, &s.vibratoRaw, smoothTime(s.breathSmoothTime), sampleOffset);
    }
    if (number == glideController.load())
    {
        glideValue = value;
        pushData(&s.glideInputTarget, v, sampleOffset);
        pushRampEvent(v, &s.glideInput, smoothTime(s.glideSmoothTime), sampleOffset);
    }
    if (number == 65)
    {
        glideSwitchValue = value;
        pushDataInt(&s.glideSwitch, value >= 64 ? 1 : 0, sampleOffset);
    }
    if (number == breathController.load())
        setBreath(value, sampleOffset);
    // The fine half of a 14-bit controller lies 32 above its coarse half, such as 34 for 2.
    if (number < 64 && number == breathController.load() + 32)
        setBreathFine(value);
}

void ZalCore::queueNoteOn(int channel, int note, int velocity, unsigned sampleOffset)
{
    pushNoteEvent(channel, note, velocity, sampleOffset);
}

void ZalCore::queueNoteOff(int channel, int note, unsigned sampleOffset)
{
    pushNoteEvent(channel, note, 0, sampleOffset);
}

// Saves the current level as the restart point instead of zeroing it, so an envelope caught in
// mid-flight has no jump to make.
void ZalCore::retriggerEnvelope(int k)
{
    DspState& s = *dspState;
    s.egRestartLevel[k] = s.egLevel[k];
    s.egStage[k] = 0;
    s.egSegment[k] = 1.0f;
}

void ZalCore::noteOn(int note, int velocity)
{
    if (note < 0 || note > 127)
        return;
    if (velocity <= 0)
        return noteOff(note);

    DspState& s = *dspState;
    // Must be read before heldKeys is set at the end; it separates a first note from a legato one.
    const bool gateWasClosed = s.heldKeys == 0;
    // A first note starts at its own pitch, so its glide distance is 0. A legato note keeps
    // glideNote: from 60 to 67 the distance is 7 and the direction 1.
    if (gateWasClosed)
        s.glideNote = static_cast<float>(note);

    s.currentNote = note;
    s.targetNote = static_cast<float>(note);
    s.glideDistance = s.targetNote - s.glideNote;
    s.glideDirection = s.glideDistance > 0.0f ? 1.0f : (s.glideDistance < 0.0f ? -1.0f : 0.0f);

    s.velocityTarget = static_cast<float>(velocity > 127 ? 127 : velocity) * 0.007874016f;
    startRamp(s.velocityTarget, &s.velocity, 0.005f);
    s.gateTarget = 1.0f;
    startRamp(1.0f, &s.gate, s.gateOpenSmoothTime);

    // A legato note restarts just the envelopes whose retrigger switch is on.
    for (int k = 0; k < 4; ++k)
        if (gateWasClosed || s.egRetrigger[k] >= 0.5f)
            retriggerEnvelope(k);

    if (gateWasClosed)
        for (int l = 0; l < 2; ++l)
            if (s.lfoKeySync[l] != 0.0f)
                s.lfoPhase[l] = 0.0f;

    // The newest key replaces earlier ones in the counts, leaving a sum of 1.
    for (int& count : s.keyCount)
        count = 0;
    s.keyCount[note] = 1;
    s.heldKeys = 1;
}

void ZalCore::noteOff(int note)
{
    if (note < 0 || note > 127)
        return;
    DspState& s = *dspState;
    if (s.keyCount[note] > 0)
        --s.keyCount[note];
    int held = 0;
    for (int count : s.keyCount)
        held += count;
    s.heldKeys = held;

    if (held > 0)
    {
        int lowest = 0;
        // Ends within the array because held > 0 means some count is positive; the guard above
        // keeps counts from going negative.
        while (s.keyCount[lowest] <= 0)
            ++lowest;
        s.currentNote = lowest;
        s.targetNote = static_cast<float>(lowest);
        s.glideDistance = s.targetNote - s.glideNote;
        for (int k = 0; k < 4; ++k)
            if (s.egRetrigger[k] >= 0.5f)
                retriggerEnvelope(k);
        return;
    }

    releaseVoice();
}

void ZalCore::allNotesOff()
{
    DspState& s = *dspState;
    for (int& count : s.keyCount)
        count = 0;
    s.heldKeys = 0;
    releaseVoice();
}

void ZalCore::releaseVoice()
{
    DspState& s = *dspState;
    for (int k = 0; k < 4; ++k)
    {
        // Release starts from the level reached, even in the middle of the attack. Stage 3 is the
        // one whose time setEgRelease sets.
        s.egReleaseLevel[k] = s.egLevel[k];
        s.egStage[k] = 3;
        s.egSegment[k] = 1.0f;
    }
    s.gateTarget = 0.0f;
    startRamp(0.0f, &s.gate, s.gateCloseSmoothTime);
}
