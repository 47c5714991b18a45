// Parameter dispatch and the setters that turn plain values into voice
// quantities, handed to the render through the event rings.
#include "engine/ZalCore.h"

#include "engine/ParameterTable.h"

#include <cmath>
#include <limits>

// Maps numbered parameters to the fields the render reads. setParameter clamps and stores a value,
// dispatchParameter picks the setter by number, and the setter scales it and queues an immediate
// write, a ramp or both. The stored program is shared state: the LFO rate code reads it back, so
// storing has to come before dispatching. applyAllParameters sends the whole program through this
// path, whereas resyncParameters skips the storing and the queues. The table below holds cutoff in
// semitones for knob positions 0 to 100, in steps of 2 at the low end, 1 in the middle, and 2 then
// 4 at the top.
const float ZalCore::filterCutoffSemitones[101] = {
    -12, -10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36,
    37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60,
    61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,
    85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 98, 100, 102, 104, 106, 108, 112, 116, 120, 124,
    128, 132, 136, 140, 144, 148
};

// Beat lengths in 48ths of a quarter note, in the order of the beat choices.
const float ZalCore::lfoBeatLengths[23] = {
    768, 576, 384, 192, 144, 96, 72, 64, 48, 36, 32, 24, 18, 16, 12, 9, 8, 6, 4.5f, 4, 3, 2, 1
};

namespace
{
// Switch parameters arrive as floats; 0.5 already counts as on.
float onOff(float x) { return x >= 0.5f ? 1.0f : 0.0f; }

// The index selects the range, so each setter has to pass the same number that dispatchParameter
// routes to it.
float clampTo(unsigned index, float x) { return ZalParameters::clamp(index, x); }

// Linear read of a 101-entry table at s in 0..100.
float interpolate101(const float* table, float s)
{
    // Position 100 has no right-hand neighbour, so it returns the last entry directly. In the
    // cutoff table 50.5 lies halfway between 62 and 63 and gives 62.5. Negative positions are not
    // handled here; callers clamp first.
    const int i = static_cast<int>(s);
    if (i >= 100)
        return table[100];
    return table[i] + (table[i + 1] - table[i]) * (s - static_cast<float>(i));
}
}

float ZalCore::programValue(unsigned index) const
{
    // The message thread stores program values while the audio thread may
    // read them for a resync: whole 32-bit accesses.
    return std::atomic_ref<const float>(program.values[index]).load(std::memory_order_relaxed);
}

// Queued at sample offset 0, since parameter changes carry no offset of their own: setParameter
// ignores its third argument.
void ZalCore::ramp(float* field, float value, float seconds)
{
    pushRampEvent(value, field, seconds, 0);
}

// The target takes the value in one step while the smoothed copy gets there in 50 ms. The filter
// and output code reads the smoothed copies, which keeps knob moves free of steps.
void ZalCore::both(float* target, float* smoothed, float value)
{
    pushData(target, value, 0);
    pushRampEvent(value, smoothed, 0.05f, 0);
}

// Bypasses the event rings, so the render may see the value at once, ahead of events queued
// earlier. The atomic access only guarantees that the float is read whole.
void ZalCore::storeDirect(float* field, float value)
{
    std::atomic_ref<float>(*field).store(value, std::memory_order_relaxed);
}

void ZalCore::setParameter(unsigned index, float value, unsigned)
{
    if (index >= ZalParameters::count)
        return;
    const float x = ZalParameters::clamp(index, value);
    // Store first, dispatch second: updateLfoSpeed, updateLfoBeat and the rate functions take
    // their values from the program, not from x, and would otherwise work with the old one.
    std::atomic_ref<float>(program.values[index]).store(x, std::memory_order_relaxed);
    dispatchParameter(index, x);
}

// Changes the stored program but not the sound; the voice follows when the program is next applied
// or resynchronised.
void ZalCore::storeParameterValue(unsigned index, float value)
{
    if (index < ZalParameters::count)
        std::atomic_ref<float>(program.values[index]).store(ZalParameters::clamp(index, value), std::memory_order_relaxed);
}

// Regular groups are decoded by division and remainder and return early, leaving the final switch
// with the single parameters. Expects x to be clamped already.
void ZalCore::dispatchParameter(unsigned index, float x)
{
    if (index > 150)
        return;
    DspState& s = *dspState;

    // Four oscillators with nine parameters each: 23 is 2 * 9 + 5, the pulse level of oscillator
    // 2.
    if (index < 36)
    {
        const int o = static_cast<int>(index / 9);
        switch (index % 9)
        {
            case 0: setOscSync(o, x); break;
            case 1: setOscSemi(o, x); break;
            case 2: setOscTune(o, x); break;
            case 3: setOscSawLevel(o, x); break;
            case 4: setOscTriLevel(o, x); break;
            // The fourth oscillator uses slots 5 and 6, parameters 32 and 33, for noise instead of
            // pulse.
            case 5: if (o == 3) setNoiseLevel(x); else setOscPwmLevel(o, x); break;
            case 6: if (o == 3) setNoiseLoFi(x); else setOscPwmWidth(o, x); break;
            case 7: setOscOutput1(o, x); break;
            case 8: setOscOutput2(o, x); break;
        }
        return;
    }
    // Two filters with five parameters each, 36 to 45; 41 is the type of filter 1, counting from
    // 0.
    if (index < 46)
    {
        const int f = static_cast<int>((index - 36) / 5);
        switch ((index - 36) % 5)
        {
            case 0: setFilterType(f, x); break;
            case 1: setFilterFrequency(f, x); break;
            case 2: setFilterResonance(f, x); break;
            case 3: setFilterKeyTrack(f, x); break;
            case 4: setFilterBreath(f, x); break;
        }
        return;
    }
    // Four envelopes with five parameters each: 64 - 56 = 8 gives envelope 1, slot 3, its release.
    if (index >= 56 && index < 76)
    {
        const int k = static_cast<int>((index - 56) / 5);
        switch ((index - 56) % 5)
        {
            case 0: setEgAttack(k, x); break;
            case 1: setEgDecay(k, x); break;
            case 2: setEgSustain(k, x); break;
            case 3: setEgRelease(k, x); break;
            case 4: setEgRetrigger(k, x); break;
        }
        return;
    }
    if (index >= 76 && index < 84)
    {
        const int l = static_cast<int>((index - 76) / 4);
        switch ((index - 76) % 4)
        {
            case 0: setLfoWaveform(l, x); break;
            case 1: setLfoKeySync(l, x); break;
            case 2: setLfoBpmSync(l, x); break;
            // No value is passed on, because the speed is read back from the program and matters
            // only while tempo sync is off.
            case 3: updateLfoSpeed(l); break;
        }
        return;
    }
    // Eight modulation slots with four parameters each: 99 - 84 = 15 gives slot 3, its depth.
    if (index >= 84 && index < 116)
    {
        const int m = static_cast<int>((index - 84) / 4);
        switch ((index - 84) % 4)
        {
            case 0: setModSource1(m, x); break;
            case 1: setModSource2(m, x); break;
            case 2: setModDestination(m, x); break;
            case 3: setModDepth(m, x); break;
        }
        return;
    }
    // One second-waveform choice per oscillator, numbered apart from the oscillators' block of
    // nine.
    if (index >= 130 && index <= 133)
        return setOscWaveform2(static_cast<int>(index - 130), x);

    switch (index)
    {
        case 46: setFilterConnection(x); break;
        case 47: setFilter3Enabled(x); break;
        case 48: setFilter3Stage(x); break;
        case 49: setFilter3Frequency(x); break;
        case 50: setFilter3Resonance(x); break;
        case 51: setFilter3Mix(x); break;
        case 52: setAmpLevel(0, x); break;
        case 53: setAmpBreath(0, x); break;
        case 54: setAmpLevel(1, x); break;
        case 55: setAmpBreath(1, x); break;
        case 116: setTranspose(x); break;
        case 117: setPitchBendRange(x); break;
        case 118: setGlideMidiEnabled(x); break;
        case 119: setGlideMode(x); break;
        case 120: setGlideSpeed(x); break;
        case 121: setEqLowGain(x); break;
        case 122: setEqHighGain(x); break;
        case 123: setExciterFrequency(x); break;
        case 124: setExciterMix(x); break;
        case 125: setEnhancerDelayL(x); break;
        case 126: setEnhancerDelayR(x); break;
        case 127: setEnhancerMix(x); break;
        case 128: setMasterTune(x); break;
        case 129: setMasterLevel(x); break;
        case 138: updateLfoBeat(0); break;
        case 139: updateLfoBeat(1); break;
        case 141: setGateOpenSmoothTime(x); break;
        case 142: setGateCloseSmoothTime(x); break;
        case 143: setPitchBendSmoothTime(x); break;
        case 144: setBreathSmoothTime(x); break;
        case 145: setGlideSmoothTime(x); break;
        case 146: setFilterBreathSubMod(0, x); break;
        case 147: setFilterBreathSubMod(1, x); break;
        case 148: setAmpBreathSubMod(0, x); break;
        case 149: setAmpBreathSubMod(1, x); break;
        case 150: setGlideMinimumSpeed(x); break;
        default: break; // 134-137 and 140 are only stored
    }
    (void) s;
}

void ZalCore::applyAllParameters()
{
    // The program is already complete when the loop starts, so a setter that needs a later
    // parameter, such as LFO sync at 78 reading the beat at 138, finds the right value.
    for (unsigned i = 0; i < ZalParameters::count; ++i)
        setParameter(i, programValue(i));

    // Apply the values now only while no render can run; once audio runs,
    // the render is the rings' only consumer and applies them at their
    // samples. The token keeps a render that starts meanwhile from draining.
    if (onAudioThread() || audioLive.load(std::memory_order_acquire))
        return;
    // 0 means nobody is draining and 2 marks this function as the consumer. If the exchange fails,
    // another consumer holds the token and the events stay queued for it.
    int expected = 0;
    if (!consumer.compare_exchange_strong(expected, 2, std::memory_order_acq_rel))
        return;
    // The largest offset lets every queued value through, whatever its sample position.
    drainData(controlLane, std::numeric_limits<int32_t>::max());
    // Release order makes the drained writes visible to whichever thread acquires the token next.
    consumer.store(0, std::memory_order_release);
}

void ZalCore::resyncParameters()
{
    // Audio thread, after an overflow: every queued event first, then the
    // stored program applied straight into the voice, so no dropped value
    // can leave a field wrong for good.
    drainNotes(controlLane, std::numeric_limits<uint32_t>::max());
    drainData(controlLane, std::numeric_limits<uint32_t>::max());
    // Has to be set around the whole loop, since the setters are the same ones that normally
    // queue. Emptying the rings beforehand matters too: an older event left there would later
    // overwrite the fresh value.
    applyImmediately = true;
    // Dispatches without storing, so a value the message thread writes meanwhile is not
    // overwritten with the older one read here.
    for (unsigned i = 0; i < ZalParameters::count; ++i)
        dispatchParameter(i, ZalParameters::clamp(i, programValue(i)));
    // Back to queuing, or later setter calls would skip the rings.
    applyImmediately = false;
}

// Oscillators ---------------------------------------------------------------

void ZalCore::setOscSemi(int o, float x)
{
    // Truncation is towards zero, so 3.7 becomes 3 and -3.7 becomes -3.
    ramp(&dspState->oscSemi[o], std::trunc(clampTo(1 + 9 * o, x)));
}

// Hundredths: a tune of 50 becomes 0.5.
void ZalCore::setOscTune(int o, float x) { ramp(&dspState->oscTune[o], clampTo(2 + 9 * o, x) * 0.01f); }
void ZalCore::setOscSawLevel(int o, float x) { ramp(&dspState->oscSawLevel[o], clampTo(3 + 9 * o, x) * 0.1f); }
void ZalCore::setOscTriLevel(int o, float x) { ramp(&dspState->oscTriLevel[o], clampTo(4 + 9 * o, x) * 0.1f); }
void ZalCore::setOscPwmLevel(int o, float x) { ramp(&dspState->oscPwmLevel[o], clampTo(5 + 9 * o, x) * 0.1f); }
void ZalCore::setOscPwmWidth(int o, float x) { ramp(&dspState->oscPwmWidth[o], clampTo(6 + 9 * o, x) * 0.1f); }
// Routing switches fade over 20 ms, because a hard step in the signal would click.
void ZalCore::setOscOutput1(int o, float x) { ramp(&dspState->oscOutput1[o], onOff(clampTo(7 + 9 * o, x)), 0.02f); }
void ZalCore::setOscOutput2(int o, float x) { ramp(&dspState->oscOutput2[o], onOff(clampTo(8 + 9 * o, x)), 0.02f); }
void ZalCore::setNoiseLevel(float x) { ramp(&dspState->noiseLevel[3], clampTo(32, x) * 0.1f); }

void ZalCore::setNoiseLoFi(float x)
{
    // The fourth oscillator's pulse width field and its lo-fi field carry the same value, so the
    // two have to be updated together.
    const float v = clampTo(33, x) * 0.1f;
    ramp(&dspState->oscPwmWidth[3], v);
    ramp(&dspState->noiseLoFi[3], v);
}

// Filters and amplifiers ----------------------------------------------------

void ZalCore::setFilterFrequency(int f, float x)
{
    // A knob value of 5 reads entry 50 of the table, 62 semitones; runFrontHalf later adds its own
    // offset, breath, key tracking and modulation.
    const float semitones = interpolate101(filterCutoffSemitones, clampTo(37 + 5 * f, x) * 10.0f);
    both(&dspState->filterCutoff[f], &dspState->filterCutoffSmoothed[f], semitones);
}

void ZalCore::setFilterResonance(int f, float x)
{
    both(&dspState->filterResonance[f], &dspState->filterResonanceSmoothed[f], clampTo(38 + 5 * f, x) * 0.1f);
}

void ZalCore::setFilterKeyTrack(int f, float x)
{
    both(&dspState->filterKeyTrack[f], &dspState->filterKeyTrackSmoothed[f], clampTo(39 + 5 * f, x) * 0.1f);
}

void ZalCore::setFilterBreath(int f, float x)
{
    // Depth in semitones at full breath: a value of 2 gives 30, which runFrontHalf multiplies by
    // the breath level and adds to the cutoff.
    both(&dspState->filterBreath[f], &dspState->filterBreathSmoothed[f], clampTo(40 + 5 * f, x) * 15.0f);
}

void ZalCore::setFilter3Enabled(float x)
{
    const float v = onOff(clampTo(47, x));
    pushData(&dspState->filter3Enabled, v, 0);
    // runBackHalf uses the smoothed copy as a crossfade between the plain and the filtered signal,
    // so switching the filter is a 20 ms fade.
    ramp(&dspState->filter3EnabledSmoothed, v, 0.02f);
}

void ZalCore::setFilter3Stage(float x)
{
    // Whole stages only, sent without a ramp. runBackHalf limits the number to 2 to 24 again
    // before indexing the chain.
    pushDataInt(&dspState->filter3Stages, static_cast<int32_t>(clampTo(48, x)), 0);
}

void ZalCore::setFilter3Frequency(float x)
{
    both(&dspState->filter3Frequency, &dspState->filter3FrequencySmoothed, clampTo(49, x) * 0.1f);
}

void ZalCore::setFilter3Resonance(float x)
{
    both(&dspState->filter3Resonance, &dspState->filter3ResonanceSmoothed, clampTo(50, x) * 0.1f);
}

void ZalCore::setFilter3Mix(float x) { both(&dspState->filter3Mix, &dspState->filter3MixSmoothed, clampTo(51, x) * 0.1f); }

void ZalCore::setAmpLevel(int a, float x)
{
    // Level and breath alternate between the amplifiers, 52 and 53 for the first, 54 and 55 for
    // the second, hence the step of 2.
    both(&dspState->ampLevel[a], &dspState->ampLevelSmoothed[a], clampTo(52 + 2 * a, x) * 0.1f);
}

void ZalCore::setAmpBreath(int a, float x)
{
    both(&dspState->ampBreath[a], &dspState->ampBreathSmoothed[a], clampTo(53 + 2 * a, x) * 0.1f);
}

// Envelope generators -------------------------------------------------------

void ZalCore::setEgAttack(int k, float x) { pushData(&dspState->egStageTime[0][k], clampTo(56 + 5 * k, x) * 0.1f, 0); }
// The first index is the stage: 0 attack, 1 decay, 3 release. No setter here writes a time for
// stage 2, since sustain has a level instead.
void ZalCore::setEgDecay(int k, float x) { pushData(&dspState->egStageTime[1][k], clampTo(57 + 5 * k, x) * 0.1f, 0); }

// Keeps two copies: the plain one changes at once, outside the event rings, and the smoothed one
// follows by a ramp.
void ZalCore::setEgSustain(int k, float x)
{
    const float v = clampTo(58 + 5 * k, x) * 0.1f;
    storeDirect(&dspState->egSustain[k], v);
    ramp(&dspState->egSustainSmoothed[k], v);
}

void ZalCore::setEgRelease(int k, float x) { pushData(&dspState->egStageTime[3][k], clampTo(59 + 5 * k, x) * 0.1f, 0); }
// Read by noteOn and noteOff, which restart a flagged envelope when the voice moves to another key
// without the gate closing.
void ZalCore::setEgRetrigger(int k, float x) { pushData(&dspState->egRetrigger[k], onOff(clampTo(60 + 5 * k, x)), 0); }

// LFOs ----------------------------------------------------------------------

void ZalCore::setLfoWaveform(int l, float x)
{
    // One weight is 1 and the others 0: choice 1 sends 0, 1, 0. All three are sent each time so
    // that the previous shape is switched off.
    const int w = static_cast<int>(clampTo(76 + 4 * l, x));
    pushData(&dspState->lfoSawWeight[l], w == 0 ? 1.0f : 0.0f, 0);
    pushData(&dspState->lfoTriWeight[l], w == 1 ? 1.0f : 0.0f, 0);
    pushData(&dspState->lfoSquareWeight[l], w == 2 ? 1.0f : 0.0f, 0);
}

// noteOn resets the phase of a flagged LFO, but only for a note that opens the gate.
void ZalCore::setLfoKeySync(int l, float x) { pushData(&dspState->lfoKeySync[l], onOff(clampTo(77 + 4 * l, x)), 0); }

// Both rates end up in the same lfoIncrement field, so switching sync has to recompute it from the
// other source straight away.
void ZalCore::setLfoBpmSync(int l, float x)
{
    if (onOff(clampTo(78 + 4 * l, x)) != 0.0f)
        updateLfoSyncedRate(l);
    else
        updateLfoFreeRate(l);
}

void ZalCore::updateLfoSpeed(int l)
{
    // With sync on, the speed knob must not touch the increment, or it would replace the
    // tempo-based rate. The new speed stays in the program until sync is turned off.
    if (programValue(78 + 4 * l) < 0.5f)
        updateLfoFreeRate(l);
}

void ZalCore::updateLfoBeat(int l)
{
    // The mirror case: a beat choice made while the LFO runs free is only stored.
    if (programValue(78 + 4 * l) >= 0.5f)
        updateLfoSyncedRate(l);
}

void ZalCore::updateLfoFreeRate(int l)
{
    // Read from the program because this also runs when the sync switch changes, with no speed
    // value at hand.
    const float speed = clampTo(79 + 4 * l, programValue(79 + 4 * l));
    pushData(&dspState->lfoIncrement[l], interpolate101(tables[lfoRateTable], speed * 10.0f), 0);
}

void ZalCore::updateLfoSyncedRate(int l)
{
    // Indexes a table of 23 lengths, so the range of this parameter has to stay within 0 to 22.
    const int beat = static_cast<int>(clampTo(138 + l, programValue(138 + l)));
    const float constant = 0.80000007f;
    // The constant is 48/60, which turns beats per minute into 48ths of a quarter note per second.
    // At tempo 120 with length 48 this gives 0.8 / 48 * 120 = 2 cycles per second, and dividing by
    // the sample rate makes it cycles per sample. The result holds for the tempo and rate of this
    // call; a change of either needs a new call.
    const float increment = constant / lfoBeatLengths[beat] * static_cast<float>(tempo) / static_cast<float>(sampleRate);
    pushData(&dspState->lfoIncrement[l], increment, 0);
}

// Pitch, glide and global ---------------------------------------------------

void ZalCore::setTranspose(float x) { pushData(&dspState->transpose, std::trunc(clampTo(116, x)), 0); }
void ZalCore::setPitchBendRange(float x) { ramp(&dspState->pitchBendRange, clampTo(117, x)); }
void ZalCore::setGlideMidiEnabled(float x) { pushData(&dspState->glideMidiEnabled, onOff(clampTo(118, x)), 0); }
void ZalCore::setGlideMode(float x) { pushData(&dspState->glideMode, onOff(clampTo(119, x)), 0); }
void ZalCore::setGlideSpeed(float x) { ramp(&dspState->glideSpeed, clampTo(120, x) * 0.1f); }
void ZalCore::setGlideMinimumSpeed(float x) { ramp(&dspState->glideMinimumSpeed, clampTo(150, x) * 0.1f); }

// First-order shelf for y = b0 * x + b1 * x1 + a1 * y1, with a1 added, as runOutputStage does. Low
// frequencies get the gain g and the highest stay at 1. For g = 2 and k = 0.1 the coefficients are
// about 1.091, -0.727 and 0.818, and at DC (b0 + b1) / (1 - a1) = 2.
void ZalCore::computeLowShelf(double gainDb, double k, float& b0, float& b1, float& a1)
{
    const double g = std::pow(10.0, gainDb * 0.05);
    // At g = 1 the zero and the pole cancel and the shelf passes the signal unchanged.
    if (g >= 1.0)
    {
        b0 = static_cast<float>((1.0 + k * g) / (1.0 + k));
        b1 = static_cast<float>(-(1.0 - k * g) / (1.0 + k));
        a1 = static_cast<float>((1.0 - k) / (1.0 + k));
    }
    else
    {
        // For a cut the gain moves from the zero to the pole, which makes a cut the exact inverse
        // of the boost by the same number of decibels.
        const double kg = k / g;
        b0 = static_cast<float>((1.0 + k) / (1.0 + kg));
        b1 = static_cast<float>(-(1.0 - k) / (1.0 + kg));
        a1 = static_cast<float>((1.0 - kg) / (1.0 + kg));
    }
}

// The low shelf with the signs of b1 and a1 flipped, which swaps the ends of the spectrum: DC
// keeps gain 1 and the highest frequencies get g.
void ZalCore::computeHighShelf(double gainDb, double k, float& b0, float& b1, float& a1)
{
    const double g = std::pow(10.0, gainDb * 0.05);
    if (g >= 1.0)
    {
        b0 = static_cast<float>((1.0 + k * g) / (1.0 + k));
        b1 = static_cast<float>((1.0 - k * g) / (1.0 + k));
        a1 = static_cast<float>(-(1.0 - k) / (1.0 + k));
    }
    else
    {
        const double kg = k / g;
        b0 = static_cast<float>((1.0 + k) / (1.0 + kg));
        b1 = static_cast<float>((1.0 - k) / (1.0 + kg));
        a1 = static_cast<float>(-(1.0 - kg) / (1.0 + kg));
    }
}

void ZalCore::setEqLowGain(float x)
{
    DspState& s = *dspState;
    const double gain = clampTo(121, x);
    // The gain in decibels is kept beside the coefficients, stored atomically so that another
    // thread never reads half a double.
    std::atomic_ref<double>(s.eqLowGain).store(gain, std::memory_order_relaxed);
    float b0, b1, a1;
    // Uses the prewarp factor as it stands, so that has to be set for the current sample rate
    // before the gain is.
    computeLowShelf(gain, s.eqLowPrewarp, b0, b1, a1);
    pushData(&s.eqLowB0, b0, 0);
    pushData(&s.eqLowB1, b1, 0);
    pushData(&s.eqLowA1, a1, 0);
}

void ZalCore::setEqHighGain(float x)
{
    DspState& s = *dspState;
    const double gain = clampTo(122, x);
    std::atomic_ref<double>(s.eqHighGain).store(gain, std::memory_order_relaxed);
    float b0, b1, a1;
    computeHighShelf(gain, s.eqHighPrewarp, b0, b1, a1);
    // The coefficients go out as separate unramped events, all at offset 0.
    pushData(&s.eqHighB0, b0, 0);
    pushData(&s.eqHighB1, b1, 0);
    pushData(&s.eqHighA1, a1, 0);
}

void ZalCore::setExciterFrequency(float x)
{
    both(&dspState->exciterFrequency, &dspState->exciterFrequencySmoothed, clampTo(123, x) * 0.1f);
}

void ZalCore::setExciterMix(float x) { both(&dspState->exciterMix, &dspState->exciterMixSmoothed, clampTo(124, x) * 0.1f); }

void ZalCore::setEnhancerDelayL(float x)
{
    // Milliseconds to seconds: 25 becomes 0.025. The output stage adds modulation and then limits
    // the sum to 0 to 0.1 s.
    both(&dspState->enhancerDelayL, &dspState->enhancerDelayLSmoothed, clampTo(125, x) * 0.001f);
}

void ZalCore::setEnhancerDelayR(float x)
{
    both(&dspState->enhancerDelayR, &dspState->enhancerDelayRSmoothed, clampTo(126, x) * 0.001f);
}

void ZalCore::setEnhancerMix(float x) { both(&dspState->enhancerMix, &dspState->enhancerMixSmoothed, clampTo(127, x) * 0.1f); }
void ZalCore::setMasterTune(float x) { pushData(&dspState->masterTune, clampTo(128, x) * 0.01f, 0); }
// The output stage squares this level, so a knob at 5 gives 0.5 and a gain of 0.25.
void ZalCore::setMasterLevel(float x) { both(&dspState->masterLevel, &dspState->masterLevelSmoothed, clampTo(129, x) * 0.1f); }
// Milliseconds to seconds. noteOn reads the time as it starts the gate ramp, so a change counts
// from the next note on.
void ZalCore::setGateOpenSmoothTime(float x) { pushData(&dspState->gateOpenSmoothTime, clampTo(141, x) * 0.001f, 0); }
void ZalCore::setGateCloseSmoothTime(float x) { pushData(&dspState->gateCloseSmoothTime, clampTo(142, x) * 0.001f, 0); }
void ZalCore::setPitchBendSmoothTime(float x) { pushData(&dspState->pitchBendSmoothTime, clampTo(143, x) * 0.001f, 0); }

void ZalCore::setBreathSmoothTime(float x)
{
    // The floor of 0.05 ms keeps the ramp time above zero. Vibrato is smoothed with the same time
    // in handleController.
    pushData(&dspState->breathSmoothTime, std::max(clampTo(144, x) * 0.001f, 0.00005f), 0);
}

// Smooths the glide controller's input, not the slide between notes; a new time applies to
// controller events queued after it is written.
void ZalCore::setGlideSmoothTime(float x) { pushData(&dspState->glideSmoothTime, clampTo(145, x) * 0.001f, 0); }
