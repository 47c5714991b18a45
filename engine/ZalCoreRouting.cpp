// Routing setters: modulation slots, breath sub-modulators, filter types and
// connection, oscillator sync chain and waveform selection. They change
// pointers in the voice only through pointer events.
#include "engine/ZalCore.h"

#include "engine/ParameterTable.h"

namespace
{
// Drops the fraction after limiting x to the row's range, so 2.9 picks choice 2. The results index
// arrays below, so those ranges must match them.
int choiceIndex(unsigned row, float x) { return static_cast<int>(ZalParameters::clamp(row, x)); }

struct SourceRow
{
    float scale;
    float offset;
};

// Scale and offset per modulation source: unipolar controls map 0..1 to
// -1..1 in their bipolar entry; oscillators map -1..1 to 0..1 in their
// unipolar entry.
SourceRow sourceRow(int i)
{
    if (i == 0)
        return { 1.0f, 0.0f };
    if (i <= 6)
        return i == 2 ? SourceRow { 2.0f, -1.0f } : SourceRow { 1.0f, 0.0f };
    if (i == 7)
        return { 0.0078125f, 0.0f };
    // Centres the note number on 64: pitch 96 gives 96 / 64 - 1 = 0.5, while entry 7 gives 0.75.
    if (i == 8)
        return { 0.015625f, -1.0f };
    if (i == 9 || i == 11)
        return { 1.0f, 0.0f };
    if (i == 10)
        return { 2.0f, -1.0f };
    if (i <= 23) // envelopes and LFOs: even unipolar, odd bipolar
        return (i % 2 == 0) ? SourceRow { 1.0f, 0.0f } : SourceRow { 2.0f, -1.0f };
    return (i % 2 == 0) ? SourceRow { 0.5f, 0.5f } : SourceRow { 1.0f, 0.0f };
}

float destinationScale(int i)
{
    if (i == 0)
        return 0.0f;
    if (i == 1)
        return 24.0f;
    // Matches 3, 9, 15 and 21, the modPitch entries. The upper bound matters: 27 also passes the
    // remainder test and would get 24 instead of 150.
    if (i >= 3 && i <= 26 && (i - 3) % 6 == 0)
        return 24.0f;
    if (i == 27 || i == 29)
        return 150.0f;
    if (i == 43)
        return 0.05f;
    return 1.0f;
}
}

// Paired choices share one field and differ only in their sourceRow entry, so both functions must
// keep the same numbering. The flag matters just for choice 0: the first source points at modZero,
// the second at modOne.
static float* sourceField(DspState& s, int i, bool second)
{
    if (i == 0)
        return second ? &ZalCore::modOne : &ZalCore::modZero;
    switch (i)
    {
        case 1: case 2: return &s.breath;
        case 3: return &s.vibrato;
        case 4: return &s.vibratoRaw;
        case 5: return &s.pitchBend;
        case 6: return &s.glideInput;
        case 7: case 8: return &s.pitch;
        case 9: case 10: return &s.velocity;
        case 11: return &s.gate;
        default: break;
    }
    if (i <= 19)
        return &s.egLevel[(i - 12) / 2];
    if (i <= 23)
        return &s.lfoOutput[(i - 20) / 2];
    // Has to come before the lane arithmetic, which would turn 54 into oscPwmOut[3].
    if (i >= 54)
        return &s.noiseOut[3];
    // Eight entries per oscillator, two for each output. Choice 37 is 13 past the start: lane 1,
    // then (13 % 8) / 2 = 2, so oscTriOut[1].
    const int lane = (i - 24) / 8;
    switch (((i - 24) % 8) / 2)
    {
        case 0: return &s.oscOut[lane];
        case 1: return &s.oscSawOut[lane];
        case 2: return &s.oscTriOut[lane];
        default: return &s.oscPwmOut[lane];
    }
}

// The cases go first and leave 3 to 24 for the arithmetic, six per oscillator: 17 gives
// modSawLevel[2]. Without their own cases, 25 and 26 would land on modPwmLevel[3] and
// modPwmPhase[3].
static float* destinationField(DspState& s, int i)
{
    switch (i)
    {
        case 0: return &s.modSink;
        case 1: return &s.modMasterPitch;
        case 2: return &s.modMasterPwmWidth;
        case 25: return &s.modNoiseLevel;
        case 26: return &s.modOsc4PwmPhase;
        case 27: return &s.modFilterFrequency[0];
        case 28: return &s.modFilterResonance[0];
        case 29: return &s.modFilterFrequency[1];
        case 30: return &s.modFilterResonance[1];
        case 31: return &s.modFilter3Frequency;
        case 32: return &s.modFilter3Resonance;
        case 33: return &s.modFilter3Mix;
        case 34: return &s.modAmpMasterLevel;
        case 35: return &s.modAmpLevel[0];
        case 36: return &s.modAmpLevel[1];
        case 37: case 38: case 39: case 40: return &s.modEgRate[i - 37];
        case 41: return &s.modExciterFrequency;
        case 42: return &s.modExciterMix;
        case 43: return &s.modEnhancerDelay;
        case 44: return &s.modEnhancerMix;
        default: break;
    }
    const int o = (i - 3) / 6;
    switch ((i - 3) % 6)
    {
        case 0: return &s.modPitch[o];
        case 1: return &s.modFm[o];
        case 2: return &s.modSawLevel[o];
        case 3: return &s.modTriLevel[o];
        case 4: return &s.modPwmLevel[o];
        default: return &s.modPwmPhase[o];
    }
}

// Slot m owns four parameter rows from 84 + 4 * m: two sources, destination and depth, so slot 2
// uses 92 to 95. Scale, offset and pointer belong to one choice; a new field read with the old
// scale would have the wrong range.
void ZalCore::setModSource1(int m, float x)
{
    const int i = choiceIndex(84 + 4 * m, x);
    DspState& s = *dspState;
    const SourceRow row = sourceRow(i);
    pushData(&s.modSource1Scale[m], row.scale, 0);
    pushData(&s.modSource1Offset[m], row.offset, 0);
    pushDataPointer(&s.modSource1[m], sourceField(s, i, false));
}

void ZalCore::setModSource2(int m, float x)
{
    const int i = choiceIndex(85 + 4 * m, x);
    DspState& s = *dspState;
    const SourceRow row = sourceRow(i);
    pushData(&s.modSource2Scale[m], row.scale, 0);
    pushData(&s.modSource2Offset[m], row.offset, 0);
    pushDataPointer(&s.modSource2[m], sourceField(s, i, true));
}

void ZalCore::setModDestination(int m, float x)
{
    const int i = choiceIndex(86 + 4 * m, x);
    DspState& s = *dspState;
    pushData(&s.modDestinationScale[m], destinationScale(i), 0);
    pushData(&s.modDestinationOffset[m], 0.0f, 0);
    pushDataPointer(&s.modDestination[m], destinationField(s, i));
}

void ZalCore::setModDepth(int m, float x)
{
    const float v = ZalParameters::clamp(87 + 4 * m, x) * 0.1f;
    pushData(&dspState->modDepth[m], v, 0);
    pushRampEvent(v, &dspState->modDepthSmoothed[m], 0.05f, 0);
}

void ZalCore::setAmpBreathSubMod(int a, float x)
{
    const int i = choiceIndex(148 + a, x);
    DspState& s = *dspState;
    pushDataPointer(&s.ampBreathSubModSource[a], i == 0 ? &s.gate : &s.egLevel[i - 1]);
}

// Choice 0 follows the gate, 1 to 4 the envelopes. The amp rows start at 148, so f has to be 0 or
// 1.
void ZalCore::setFilterBreathSubMod(int f, float x)
{
    const int i = choiceIndex(146 + f, x);
    DspState& s = *dspState;
    pushDataPointer(&s.filterBreathSubModSource[f], i == 0 ? &s.gate : &s.egLevel[i - 1]);
}

// Moves the output tap and the constants that go with it as a set. The order of taps must follow
// the parameter's choices, 0 to 3; choice 0 has its own A, B and C, the others share one set.
void ZalCore::setFilterType(int f, float x)
{
    const int t = choiceIndex(36 + 5 * f, x);
    DspState& s = *dspState;
    float* taps[4] = { &s.filterLp24Out[f], &s.filterLp12Out[f], &s.filterHp12Out[f], &s.filterBp12Out[f] };
    pushDataPointer(&s.filterOutputTap[f], taps[t]);
    pushDataPointer(&s.filterTypeGainSource[f], &s.filterTypeGain[t]);
    const bool lp24 = t == 0;
    pushData(&s.filterTypeA[f], lp24 ? 0.598f : 0.2f, 0);
    pushData(&s.filterTypeB[f], lp24 ? 10.0f : 4.268017f, 0);
    pushData(&s.filterTypeC[f], lp24 ? 3.5f : 1.4f, 0);
    pushDataInt(&s.filterTypeFlag[f], t == 2 ? 0 : -1, 0);
}

// Choice 0 takes routes 0 and 6 with gains 0 and 1, choice 1 routes 1 and 6 with both gains 1,
// choice 2 routes 1 and 3 with gains 1 and 0.
void ZalCore::setFilterConnection(float x)
{
    const int c = choiceIndex(46, x);
    DspState& s = *dspState;
    pushDataPointer(&s.filterConnectionSourceA, c == 0 ? s.filterRoute[0] : s.filterRoute[1]);
    pushDataPointer(&s.filterConnectionSourceB, c == 2 ? s.filterRoute[3] : s.filterRoute[6]);
    pushData(&s.filterConnectionGain1, c == 0 ? 0.0f : 1.0f, 0);
    pushData(&s.filterConnectionGain2, c == 2 ? 0.0f : 1.0f, 0);
}

// One oscillator's switch can change the master of those after it, so all four are pushed again.
// The loop reads the switches from the program, not from x, so the new value must already be
// stored there.
void ZalCore::setOscSync(int o, float x)
{
    DspState& s = *dspState;
    pushData(&s.oscSync[o], ZalParameters::clamp(9 * o, x) >= 0.5f ? 1.0f : 0.0f, 0);

    void* master[6] = { &s.noteClockPitch, &s.noteClockPitchInt, &s.noteClockWrapTime,
                        &s.noteClockReadIndex, &s.noteClockReadFraction, &s.noteClockWrapped };
    // Each oscillator gets the current master, then becomes the master for later ones if its own
    // sync is off. With 1 and 3 synced, 0 gets the note clock, 1 and 2 get oscillator 0, and 3
    // gets oscillator 2. Pushing first keeps an oscillator from being its own master.
    for (int j = 0; j < 4; ++j)
    {
        for (int i = 0; i < 6; ++i)
            pushDataPointer(&s.oscSyncMaster[i][j], master[i]);
        if (programValue(static_cast<unsigned>(9 * j)) < 0.5f)
        {
            master[0] = &s.oscPitch[j];
            master[1] = &s.oscPitchInt[j];
            master[2] = &s.oscWrapTime[j];
            master[3] = &s.oscReadIndex[j];
            master[4] = &s.oscReadFraction[j];
            master[5] = &s.oscWrapped[j];
        }
    }
}

// Choices 0 to 2 set the wave gain to 0 and use the external gains, which add up to 2 each time: 1
// and 1, left 2, or right 2. From 3 on, table w - 2 is selected, so 5 gives table 3.
void ZalCore::setOscWaveform2(int o, float x)
{
    const int w = choiceIndex(130 + o, x);
    DspState& s = *dspState;
    pushDataInt(&s.oscWaveTable[o], w < 3 ? 1 : w - 2, 0);
    pushData(&s.oscWaveGain[o], w < 3 ? 0.0f : 1.0f, 0);
    pushData(&s.oscExtLeftGain[o], w == 0 ? 1.0f : (w == 1 ? 2.0f : 0.0f), 0);
    pushData(&s.oscExtRightGain[o], w == 0 ? 1.0f : (w == 2 ? 2.0f : 0.0f), 0);
}

void ZalCore::resetModulationRouting()
{
    DspState& s = *dspState;
    for (int k = 0; k < 4; ++k)
    {
        // Stages 0 to 4 run from restart level to one, one to sustain, sustain to itself, release
        // level to zero, and zero to itself. Pointing at the smoothed sustain lets its later
        // changes reach stages 1 and 2 without new pointers.
        s.egStageFrom[0][k] = &s.egRestartLevel[k];
        s.egStageFrom[1][k] = &egOne;
        s.egStageFrom[2][k] = &s.egSustainSmoothed[k];
        s.egStageFrom[3][k] = &s.egReleaseLevel[k];
        s.egStageFrom[4][k] = &egZeroLevel;
        s.egStageTo[0][k] = &egOne;
        s.egStageTo[1][k] = &s.egSustainSmoothed[k];
        s.egStageTo[2][k] = &s.egSustainSmoothed[k];
        s.egStageTo[3][k] = &egZeroLevel;
        s.egStageTo[4][k] = &egZeroLevel;
        s.egStageCurve[0][k] = &egZeroCurve;
        for (int st = 1; st < 5; ++st)
            s.egStageCurve[st][k] = &egThreeQuarters;
        static constexpr float stageTimes[5] = { 0.0f, 0.5f, 1.0f, 0.0f, 1.0f };
        for (int st = 0; st < 5; ++st)
            s.egStageTime[st][k] = stageTimes[st];
        s.egStage[k] = 4;
        s.egLevel[k] = 0.0f;
        s.egSegment[k] = 1.0f;
        s.egSustainSmoothed[k] = 0.0f;
    }
    s.egStageRateTable[0] = tables[attackRateTable];
    for (int st = 1; st < 5; ++st)
        s.egStageRateTable[st] = tables[decayRateTable];
    // Stages 2 and 4, which start and end on the same value, get 0; the moving stages get 1.
    static constexpr float runs[5] = { 1.0f, 1.0f, 0.0f, 1.0f, 0.0f };
    for (int st = 0; st < 5; ++st)
        s.egStageRuns[st] = runs[st];
}
