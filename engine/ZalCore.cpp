/*
 * Sets up the synthesiser core's memory and brings its DSP state to a known starting point. The
 * constructor allocates the state, lookup tables and delay buffers and loads the parameter
 * defaults; initialise() then runs reset(), which sets levels and timings and wires the many
 * pointers that link oscillators, filters and modulation. Those pointers mostly lead back into the
 * state block itself, so it must not be copied or moved once wired. The parameter functions pass
 * their work on to ZalParameters.
 */
#include "engine/ZalCore.h"

#include "engine/ParameterTable.h"
#include "engine/WaveTableSet.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// reset() points the modulation slots of every core at modZero and modOne, so writing to either
// would change them all.
float ZalCore::modZero = 0.0f;
float ZalCore::modOne = 1.0f;
float ZalCore::egOne = 1.0f;
float ZalCore::egThreeQuarters = 0.75f;
float ZalCore::egZeroLevel = 0.0f;
float ZalCore::egZeroCurve = 0.0f;

namespace
{
constexpr uint32_t delayLineLength = 65536;
}

void ZalCore::DspStateDeleter::operator()(DspState* state) const
{
    if (state == nullptr)
        return;
    delete[] state->exciterBuffer;
    delete[] state->enhancerBuffer;
    // The block came from the aligned operator new, so the destructor is called by hand and the
    // memory returned with the same alignment; a plain delete would not match.
    state->~DspState();
    ::operator delete(state, std::align_val_t { alignof(DspState) });
}

ZalCore::ZalCore() : waveClaim(std::make_unique<WaveTableClaim>())
{
    void* block = ::operator new(sizeof(DspState), std::align_val_t { alignof(DspState) });
    std::memset(block, 0, sizeof(DspState));
    dspState.reset(new (block) DspState);

    tableBlock.reset(new float[tableBlockSize]());
    int start = 0;
    // Each table begins where the one before it ends, so the ten tableSizes must not add up to
    // more than tableBlockSize.
    for (int i = 0; i < 10; ++i)
    {
        tables[i] = tableBlock.get() + start;
        start += tableSizes[i];
    }

    DspState& s = *dspState;
    // Holds twice the length that exciterSize records; clearDelayLines() doubles the size again to
    // cover it.
    s.exciterBuffer = new float[2 * delayLineLength]();
    s.exciterSize = delayLineLength;
    s.enhancerBuffer = new float[delayLineLength]();
    s.enhancerSize = delayLineLength;

    for (unsigned i = 0; i < ZalParameters::count; ++i)
        program.values[i] = ZalParameters::info(i)->defaultValue;

    resetRamps();
    WaveTableSet::setStatusText("");
}

// Defined where WaveTableClaim is complete, which deleting waveClaim needs. That deletion also
// gives up the core's hold on the shared wave tables.
ZalCore::~ZalCore() = default;

void ZalCore::initialise()
{
    // reset() derives the tail length from sampleRate, so the rate must be set before this.
    reset();
    resetRamps();
    initialised = true;
    resetVoice();
}

void ZalCore::setTuning(double frequency)
{
    // Not-a-number compares false both ways and ends at the lower limit.
    const double pitch = frequency > 445.0 ? 445.0 : (frequency >= 435.0 ? frequency : 435.0);
    referencePitch.store(pitch);
    // In semitones from 440 Hz: 440 gives 0, and the limits 435 and 445 give about -0.198 and
    // +0.196.
    tuningOffset.store(static_cast<float>(12.0 * std::log2(pitch / 440.0)));
}

void ZalCore::reset()
{
    DspState& s = *dspState;

    s.transpose = 0.0f;
    s.pitchBendRange = 2.0f;
    s.masterTune = 0.0f;
    s.masterLevel = 1.0f;
    s.masterLevelSmoothed = 0.0f;

    std::memset(s.keyCount, 0, sizeof(s.keyCount));
    s.heldKeys = 0;
    s.currentNote = 60;
    s.glideNote = 60.0f;
    s.glideMidiEnabled = 1.0f;
    s.glideMode = 0.0f;
    s.targetNote = 60.0f;
    s.glideDistance = 0.0f;
    s.glideDirection = 0.0f;
    s.glideSpeed = 0.0f;
    s.glideMinimumSpeed = 0.0f;
    s.pitch = 60.0f;
    s.velocityTarget = s.velocity = s.gateTarget = s.gate = 0.0f;

    s.gateOpenSmoothTime = 0.008f;
    s.gateCloseSmoothTime = 0.008f;
    s.pitchBendSmoothTime = 0.005f;
    s.breathSmoothTime = 0.008f;
    s.glideSmoothTime = 0.015f;

    s.tailSamplesLeft = 0;
    // A fifth of a second plus one sample: at 44100 Hz, 1 - (-8820) = 8821.
    s.tailLength = static_cast<int32_t>(1 - std::trunc(-0.2 * sampleRate));
    s.idle = true;
    // The field is a plain int32_t; other threads that touch it at the same time must go through
    // atomic_ref too.
    std::atomic_ref<int32_t>(s.notePending).store(0);

    s.breathTarget = s.breath = 0.0f;
    s.vibratoTarget = s.vibratoRaw = 0.0f;
    s.glideInputTarget = s.glideInput = 0.0f;
    s.pitchBendTarget = s.pitchBend = 0.0f;

    // Oscillator routing.
    std::memset(s.oscPathBuffer, 0, sizeof(s.oscPathBuffer));
    // Both paths lie in one buffer, path 2 starting oversampling samples after path 1.
    s.oscPath1 = s.oscPathBuffer;
    s.oscPath2 = s.oscPathBuffer + oversampling;
    s.oscSyncOne = 1.0f;
    for (int o = 0; o < 4; ++o)
    {
        s.oscSawLevel[o] = 1.0f;
        s.oscSemi[o] = s.oscTune[o] = s.oscTriLevel[o] = s.oscPwmLevel[o] = s.noiseLevel[o] = 0.0f;
        s.oscOutput1[o] = s.oscOutput2[o] = 0.0f;
        s.oscSyncResetSource[o] = &s.oscSyncOne;
        s.oscWaveTable[o] = 1;
        s.oscWaveGain[o] = 1.0f;
        s.oscExtLeftGain[o] = s.oscExtRightGain[o] = 0.0f;
    }
    // The first index picks one of six clock values, the second the master. Master 0 is the note
    // clock and master j is oscillator j - 1, so [2][3] reads oscWrapTime[2]. The order of the six
    // must match in both blocks, or a reader would take one quantity for another.
    s.oscSyncMaster[0][0] = &s.noteClockPitch;
    s.oscSyncMaster[1][0] = &s.noteClockPitchInt;
    s.oscSyncMaster[2][0] = &s.noteClockWrapTime;
    s.oscSyncMaster[3][0] = &s.noteClockReadIndex;
    s.oscSyncMaster[4][0] = &s.noteClockReadFraction;
    s.oscSyncMaster[5][0] = &s.noteClockWrapped;
    for (int j = 1; j < 4; ++j)
    {
        s.oscSyncMaster[0][j] = &s.oscPitch[j - 1];
        s.oscSyncMaster[1][j] = &s.oscPitchInt[j - 1];
        s.oscSyncMaster[2][j] = &s.oscWrapTime[j - 1];
        s.oscSyncMaster[3][j] = &s.oscReadIndex[j - 1];
        s.oscSyncMaster[4][j] = &s.oscReadFraction[j - 1];
        s.oscSyncMaster[5][j] = &s.oscWrapped[j - 1];
    }

    // Filter routing: slices 0, 2, 1, 3, 4, 5, 6 of the routing buffer.
    std::memset(s.filterRouteBuffer, 0, sizeof(s.filterRouteBuffer));
    static constexpr int slices[7] = { 0, 2, 1, 3, 4, 5, 6 };
    // Routes 1 and 2 are swapped in memory: filterRoute[1] starts at slice 2 and filterRoute[2] at
    // slice 1. Go through the pointers rather than working out offsets from the route number.
    for (int i = 0; i < 7; ++i)
        s.filterRoute[i] = s.filterRouteBuffer + slices[i] * oversampling;
    for (int f = 0; f < 4; ++f)
    {
        s.filterCutoff[f] = s.filterCutoffSmoothed[f] = 0.0f;
        s.filterResonance[f] = 0.0f;
        s.filterBreath[f] = s.filterBreathSmoothed[f] = 0.0f;
        s.filterKeyTrack[f] = s.filterKeyTrackSmoothed[f] = 0.0f;
        s.filterTypeA[f] = 0.598f;
        s.filterTypeGain[f] = 6.1905f;
    }
    s.filterConnectionSourceA = s.filterRoute[0];
    s.filterConnectionSourceB = s.filterRoute[6];
    s.filterConnectionGain1 = s.filterConnectionGain2 = 0.0f;
    for (int f = 0; f < 2; ++f)
    {
        s.filterOutputTap[f] = &s.filterLp24Out[f];
        s.filterTypeGainSource[f] = &s.filterTypeGain[0];
        s.filterBreathSubModSource[f] = &s.gate;
        s.ampBreathSubModSource[f] = &s.gate;
    }

    // Filter 3.
    s.filter3Stages = 4;
    std::memset(s.filter3State, 0, sizeof(s.filter3State));
    s.filter3UpdatePending = 0;
    s.filter3Enabled = s.filter3EnabledSmoothed = 0.0f;
    s.filter3Frequency = s.filter3FrequencySmoothed = 0.0f;
    s.filter3Resonance = s.filter3ResonanceSmoothed = 0.0f;
    s.filter3Mix = s.filter3MixSmoothed = 0.0f;

    // Equaliser defaults.
    s.eqLowFrequency = 250.0;
    s.eqHighFrequency = 5000.0;
    s.eqLowGain = s.eqHighGain = 0.0;
    s.eqX1 = s.eqHighY1 = s.eqLowY1 = 0.0f;

    clearDelayLines();

    // Amplifier inputs.
    for (int a = 0; a < 4; ++a)
        s.ampBreath[a] = 0.0f;
    s.ampInput[0] = s.ampInput[1] = 0.0f;

    resetModulationRouting();

    s.modSink = 0.0f;
    for (int m = 0; m < 8; ++m)
    {
        // An unassigned slot still has valid pointers, so code that follows them needs no null
        // check: its sources read 0 and 1, its depth is 0, and its destination is modSink, a spare
        // field that keeps stray writes away from real parameters.
        s.modSource1[m] = &modZero;
        s.modSource2[m] = &modOne;
        s.modDestination[m] = &s.modSink;
        s.modDepth[m] = s.modDepthSmoothed[m] = 0.0f;
        s.modSource1Scale[m] = s.modSource1Offset[m] = 0.0f;
        s.modSource2Scale[m] = s.modSource2Offset[m] = 0.0f;
        s.modDestinationScale[m] = s.modDestinationOffset[m] = 0.0f;
    }
    for (int l = 0; l < 4; ++l)
    {
        s.lfoPhase[l] = 0.0f;
        // Weights of 1, 0 and 0 start each LFO as a pure sawtooth.
        s.lfoSawWeight[l] = 1.0f;
        s.lfoTriWeight[l] = s.lfoSquareWeight[l] = 0.0f;
    }
}

float ZalCore::getParameter(unsigned index) const
{
    return index < ZalParameters::count ? programValue(index) : 0.0f;
}

std::string ZalCore::getParameterText(unsigned index) const
{
    return ZalParameters::valueToText(index, getParameter(index));
}

const ParameterInfo* ZalCore::getParameterInfo(unsigned index) { return ZalParameters::info(index); }

const char* const* ZalCore::getParameterChoices(unsigned index, int& count)
{
    return ZalParameters::choices(index, count);
}

std::string ZalCore::parameterValueToText(unsigned index, float value)
{
    return ZalParameters::valueToText(index, value);
}

float ZalCore::parameterTextToValue(unsigned index, const char* text)
{
    return ZalParameters::textToValue(index, text);
}

float ZalCore::clampParameter(unsigned index, float value) { return ZalParameters::clamp(index, value); }

void ZalCore::clearDelayLines()
{
    DspState& s = *dspState;
    // Uses the sizes and buffers set by the constructor. The write positions and smoothed values
    // are cleared along with the samples, so nothing of the earlier sound or settings carries
    // over.
    std::memset(s.exciterBuffer, 0, sizeof(float) * 2 * s.exciterSize);
    s.exciterWriteIndex = 0;
    s.exciterFrequencySmoothed = s.exciterMixSmoothed = 0.0f;
    std::memset(s.enhancerBuffer, 0, sizeof(float) * s.enhancerSize);
    s.enhancerWriteIndex = 0;
    s.enhancerDelayLSmoothed = s.enhancerDelayRSmoothed = s.enhancerMixSmoothed = 0.0f;
}
