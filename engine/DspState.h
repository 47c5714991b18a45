#pragma once

#include <cstdint>

// The voice's whole audio-rate state. Four-lane fields hold one lane per
// oscillator or envelope generator (two-unit fields use lanes 0 and 1).
// Setters reach it only through the engine's event rings; the render reads
// and advances it. Zero-filled when the engine is built.
struct alignas(16) DspState
{
    using Lanes = float[4];

    alignas(16) float ampInput[2];
    alignas(16) Lanes ampLevel, ampLevelSmoothed;
    alignas(16) Lanes ampBreath, ampBreathSmoothed;
    float* ampBreathSubModSource[2];

    alignas(16) Lanes lfoIncrement, lfoPhase;
    alignas(16) Lanes lfoSawWeight, lfoTriWeight, lfoSquareWeight;
    alignas(16) Lanes lfoOutput, lfoKeySync;
    // Each LFO's output summed and counted since the display last took them:
    // hours of samples without a read stay exact.
    double lfoDisplaySum[2];
    int64_t lfoDisplayCount[2];
    alignas(16) Lanes lfoDisplayValue;

    float breathTarget, breath;
    float vibratoTarget, vibratoRaw;
    float glideInputTarget, glideInput;
    float pitchBendTarget, pitchBend;
    float vibratoHighPassInput, vibratoHighPassOutput;
    float vibratoHighPassA, vibratoHighPassB0, vibratoHighPassB1;
    float vibrato;
    float vibratoSmoothing;

    alignas(16) Lanes oscSemi, oscTune;
    alignas(16) Lanes oscSawLevel, oscTriLevel, oscPwmLevel;
    alignas(16) Lanes noiseLevel, noiseLoFi;
    alignas(16) Lanes oscPitch, oscIncrement, oscPwmWidth;
    alignas(16) int32_t oscPitchInt[4];
    alignas(16) Lanes oscPitchFrac, oscWrapTime;
    alignas(16) uint32_t noiseStateA[4], noiseStateB[4];
    alignas(16) Lanes noiseHoldCounter, noiseHeld;
    alignas(16) Lanes oscPhase;
    alignas(16) int32_t oscReadIndex[4];
    alignas(16) Lanes oscReadFraction;
    alignas(16) int32_t oscWrapped[4];
    alignas(16) Lanes oscSync;
    alignas(16) Lanes oscSawOut, oscTriOut, oscPwmOut, noiseOut, oscOut;
    alignas(16) Lanes oscOutput1, oscOutput2;
    alignas(16) Lanes oscSyncSignal;
    alignas(16) Lanes oscWaveGain, oscExtLeftGain, oscExtRightGain;
    // Per oscillator, its sync master's pitch, integer pitch, wrap time, read
    // index, read fraction and wrapped flag (floats and int32s mixed).
    void* oscSyncMaster[6][4];
    float* oscSyncResetSource[4];
    alignas(16) int32_t oscWaveTable[4];
    alignas(16) float oscPathBuffer[8];
    float* oscPath1;
    float* oscPath2;

    float noteClockPitch;
    int32_t noteClockPitchInt;
    float noteClockWrapTime;
    float noteClockIncrement;
    float noteClockPhase;
    int32_t noteClockWrapped;
    float noteClockReadFraction; // keeps the six sync-master fields of the clock apart
    int32_t noteClockReadIndex;
    float oscSyncOne;

    alignas(16) Lanes filterCutoff, filterCutoffSmoothed;
    alignas(16) Lanes filterResonance, filterResonanceSmoothed;
    alignas(16) Lanes filterBreath, filterBreathSmoothed;
    alignas(16) Lanes filterKeyTrack, filterKeyTrackSmoothed;
    alignas(16) Lanes filterLp24Out, filterLp12Out, filterHp12Out, filterBp12Out;
    alignas(16) Lanes filterFeedback;
    alignas(16) float filterY[4][4];
    alignas(16) Lanes filterLastY4;
    alignas(16) float filterSat[4][4];
    alignas(16) Lanes filterTypeA, filterTypeB, filterTypeC;
    alignas(16) int32_t filterTypeFlag[4];
    float* filterRoute[7];
    alignas(16) float filterRouteBuffer[28];
    float filterConnectionGain1, filterConnectionGain2;
    float* filterConnectionSourceA;
    float* filterConnectionSourceB;
    float* filterOutputTap[2];
    float* filterTypeGainSource[2];
    float* filterBreathSubModSource[2];
    alignas(16) Lanes filterTypeGain;

    int32_t filter3Stages;
    float filter3State[25];
    // How many of the chain's updates wait in filter3QueuedInput (below);
    // filter3PendingInput and filter3PendingCoefficient are no longer used.
    // Cleared with the state.
    int32_t filter3UpdatePending;
    float filter3PendingInput, filter3PendingCoefficient;
    float filter3Enabled, filter3EnabledSmoothed;
    float filter3Frequency, filter3FrequencySmoothed;
    float filter3Resonance, filter3ResonanceSmoothed;
    float filter3Mix, filter3MixSmoothed;

    alignas(16) int32_t egStage[4];
    alignas(16) Lanes egLevel, egSegment;
    alignas(16) float egStageTime[5][4];
    alignas(16) Lanes egRestartLevel, egReleaseLevel;
    alignas(16) Lanes egRetrigger;
    alignas(16) Lanes egSustain, egSustainSmoothed;
    float* egStageFrom[5][4];
    float* egStageTo[5][4];
    float* egStageCurve[5][4];
    float* egStageRateTable[5];
    float egStageRuns[5];

    alignas(16) Lanes modPitch, modFm, modPwmPhase, modSawLevel, modTriLevel, modPwmLevel;
    float modNoiseLevel, modOsc4PwmPhase;
    alignas(16) Lanes modFilterFrequency, modFilterResonance, modAmpLevel;
    alignas(16) Lanes modEgRate;
    float* modSource1[8];
    float* modSource2[8];
    float* modDestination[8];
    alignas(16) float modDepth[8], modDepthSmoothed[8];
    alignas(16) float modSource1Scale[8], modSource1Offset[8], modSource2Scale[8], modSource2Offset[8];
    alignas(16) float modDestinationScale[8], modDestinationOffset[8];
    float modMasterPitch, modMasterPwmWidth;
    float modFilter3Frequency, modFilter3Resonance, modFilter3Mix, modAmpMasterLevel;
    float modExciterFrequency, modExciterMix, modEnhancerDelay, modEnhancerMix;
    // Destination "None": written by this engine's render, never read. Kept
    // per engine so that engines rendering on different threads never share it.
    float modSink;

    double eqLowFrequency, eqLowGain, eqLowPrewarp;
    double eqHighFrequency, eqHighGain, eqHighPrewarp;
    float eqLowB0, eqLowB1, eqLowA1, eqHighB0, eqHighB1, eqHighA1;
    float eqX1, eqHighY1, eqLowY1;

    float* exciterBuffer; // two lines of exciterSize floats
    uint32_t exciterSize, exciterWriteIndex;
    float exciterFrequency, exciterFrequencySmoothed, exciterMix, exciterMixSmoothed;
    float enhancerDelayL, enhancerDelayR, enhancerDelayLSmoothed, enhancerDelayRSmoothed;
    float* enhancerBuffer;
    uint32_t enhancerSize, enhancerWriteIndex;
    float enhancerMix, enhancerMixSmoothed;

    alignas(16) Lanes dcBlockerX1, dcBlockerY1, dcBlockerCoefficient;
    alignas(16) Lanes decimatorX1, decimatorX2, decimatorY1, decimatorY2;
    alignas(16) Lanes decimatorA0, decimatorA1, decimatorA2, decimatorB1, decimatorB2;
    float decimatedA, decimatedB;
    alignas(16) Lanes outputFrame;

    float transpose, pitchBendRange, masterTune;
    float masterLevel, masterLevelSmoothed;

    int32_t keyCount[128];
    int32_t heldKeys;
    int32_t currentNote;
    float glideNote;
    float glideMidiEnabled, glideMode;
    float targetNote;
    float glideDistance, glideDirection;
    float glideSpeed, glideMinimumSpeed;
    int32_t glideSwitch;
    float pitch;
    float velocityTarget, velocity;
    float gateTarget, gate;
    float gateOpenSmoothTime, gateCloseSmoothTime, pitchBendSmoothTime, breathSmoothTime, glideSmoothTime;

    // Samples the voice stays awake, counted from the next keep-alive grid
    // point; 0 while it rests.
    int32_t tailSamplesLeft, tailLength;
    bool idle;
    int32_t notePending; // set by producers, cleared by the render: atomic access only

    // Filter 3's chain updates not yet run, oldest first; their count is
    // filter3UpdatePending. Whether the latest sample read the chain's tap.
    alignas(16) float filter3QueuedInput[4], filter3QueuedCoefficient[4];
    int32_t filter3TapRead;

    // Changes whenever the note-increment and fine-tune tables are rewritten
    // (a new rate), so that results drawn from them are not reused.
    uint32_t pitchTableGeneration;
};
