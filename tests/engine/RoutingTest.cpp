#include "EngineFixture.h"

#include <gtest/gtest.h>

// Guards against slot sources, scales and destinations: "None" reads 0 as
// the first source and 1 as the second, "Note (+-)" maps the pitch, and a
// destination points at its accumulator with its scale.
TEST(Routing, ModulationSlots)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    EXPECT_EQ(s.modSource1[0], &s.egLevel[0]); // default slot 1: EG 1 -> OSC 1 Pitch
    EXPECT_EQ(s.modSource2[0], &ZalCore::modOne);
    EXPECT_EQ(s.modDestination[0], &s.modPitch[0]);
    EXPECT_EQ(s.modDestinationScale[0], 24.0f);
    EXPECT_EQ(s.modSource1[1], &ZalCore::modZero);
    EXPECT_EQ(s.modDestination[1], &s.modSink);

    struct Case { float source; float* field; float scale; float offset; };
    const Case sources[] = {
        { 8, &s.pitch, 0.015625f, -1.0f }, { 2, &s.breath, 2.0f, -1.0f }, { 3, &s.vibrato, 1.0f, 0.0f },
        { 19, &s.egLevel[3], 2.0f, -1.0f }, { 22, &s.lfoOutput[1], 1.0f, 0.0f }, { 24, &s.oscOut[0], 0.5f, 0.5f },
        { 39, &s.oscPwmOut[1], 1.0f, 0.0f }, { 44, &s.oscTriOut[2], 0.5f, 0.5f }, { 51, &s.oscSawOut[3], 1.0f, 0.0f },
        { 55, &s.noiseOut[3], 1.0f, 0.0f }, { 11, &s.gate, 1.0f, 0.0f },
    };
    for (const Case& c : sources)
    {
        core.setParameter(85, c.source); // Mod1Source2
        fx.settle();
        EXPECT_EQ(s.modSource2[0], c.field) << c.source;
        EXPECT_EQ(s.modSource2Scale[0], c.scale) << c.source;
        EXPECT_EQ(s.modSource2Offset[0], c.offset) << c.source;
    }

    struct Dest { float index; float* field; float scale; };
    const Dest destinations[] = {
        { 1, &s.modMasterPitch, 24 }, { 8, &s.modPwmPhase[0], 1 }, { 22, &s.modFm[3], 1 },
        { 25, &s.modNoiseLevel, 1 }, { 26, &s.modOsc4PwmPhase, 1 }, { 29, &s.modFilterFrequency[1], 150 },
        { 36, &s.modAmpLevel[1], 1 }, { 40, &s.modEgRate[3], 1 }, { 43, &s.modEnhancerDelay, 0.05f },
        { 44, &s.modEnhancerMix, 1 }, { 0, &s.modSink, 0 },
    };
    for (const Dest& d : destinations)
    {
        core.setParameter(90, d.index); // Mod2Destination
        fx.settle();
        EXPECT_EQ(s.modDestination[1], d.field) << d.index;
        EXPECT_EQ(s.modDestinationScale[1], d.scale) << d.index;
    }
}

// Guards against the filter type, connection and waveform tables.
TEST(Routing, FiltersConnectionAndWaveforms)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    core.setParameter(41, 2.0f); // filter 2 HPF12
    core.setParameter(46, 2.0f); // Parallel 2
    core.setParameter(131, 1.0f); // OSC 2 "Ext.In L"
    core.setParameter(132, 7.0f); // OSC 3 "Clarinet"
    core.setParameter(149, 3.0f); // Amp 2 BRxEG3
    fx.settle();
    EXPECT_EQ(s.filterOutputTap[1], &s.filterHp12Out[1]);
    EXPECT_EQ(s.filterTypeFlag[1], 0);
    EXPECT_FLOAT_EQ(s.filterTypeB[1], 4.268017f);
    EXPECT_EQ(s.filterOutputTap[0], &s.filterLp12Out[0]); // default LPF12
    EXPECT_EQ(s.filterTypeFlag[0], -1);
    EXPECT_EQ(s.filterConnectionSourceA, s.filterRoute[1]);
    EXPECT_EQ(s.filterConnectionSourceB, s.filterRoute[3]);
    EXPECT_EQ(s.filterConnectionGain1, 1.0f);
    EXPECT_EQ(s.filterConnectionGain2, 0.0f);
    EXPECT_EQ(s.oscWaveGain[1], 0.0f);
    EXPECT_EQ(s.oscExtLeftGain[1], 2.0f);
    EXPECT_EQ(s.oscExtRightGain[1], 0.0f);
    EXPECT_EQ(s.oscWaveTable[2], 5);
    EXPECT_EQ(s.ampBreathSubModSource[1], &s.egLevel[2]);
}

// Guards against the sync chain: a synced oscillator follows the nearest
// lower oscillator with Sync off, or the note clock when there is none.
TEST(Routing, SyncChainFollowsProgram)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    core.setParameter(9, 1.0f); // Osc2Sync
    fx.settle();
    EXPECT_EQ(s.oscSync[1], 1.0f);
    EXPECT_EQ(s.oscSyncMaster[5][1], &s.oscWrapped[0]);
    EXPECT_EQ(s.oscSyncMaster[2][1], &s.oscWrapTime[0]);
    EXPECT_EQ(s.oscSyncMaster[5][2], &s.oscWrapped[0]); // osc 3 follows osc 1 (osc 2 synced)
    core.setParameter(0, 1.0f); // Osc1Sync too
    fx.settle();
    EXPECT_EQ(s.oscSyncMaster[5][0], &s.noteClockWrapped);
    EXPECT_EQ(s.oscSyncMaster[5][1], &s.noteClockWrapped);
    EXPECT_EQ(s.oscSyncMaster[2][1], &s.noteClockWrapTime);
    EXPECT_EQ(s.oscSyncMaster[5][3], &s.oscWrapped[2]);
}
