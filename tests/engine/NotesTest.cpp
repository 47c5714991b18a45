#include "EngineFixture.h"

#include <gtest/gtest.h>

// Guards against MIDI decoding: note off and note-on velocity 0 both queue
// a note off; controllers 96-127 and malformed data bytes are ignored;
// channel pressure acts as controller 96.
TEST(Notes, MidiDecoding)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    core.beginAudioBlock();
    core.handleMidiMessage(0x90, 60, 100, 0);
    fx.runEventBlock(64);
    EXPECT_EQ(s.heldKeys, 1);
    core.handleMidiMessage(0x80, 60, 64, 0);
    fx.runEventBlock(64);
    EXPECT_EQ(s.heldKeys, 0);
    core.handleMidiMessage(0x95, 61, 100, 0);
    core.handleMidiMessage(0x95, 61, 0, 0);
    fx.runEventBlock(64);
    EXPECT_EQ(s.heldKeys, 0);
    EXPECT_EQ(s.currentNote, 61);

    // A note byte of 128 or more would index past the key counts.
    core.handleMidiMessage(0x90, 200, 100, 0);
    core.handleMidiMessage(0x90, 128, 100, 0);
    core.handleMidiMessage(0xB0, 2, 255, 0);
    fx.runEventBlock(64);
    EXPECT_EQ(s.currentNote, 61);
    EXPECT_EQ(core.breathMsb.load(), 0);

    core.handleMidiMessage(0xB0, 100, 127, 0); // ignored controller
    core.setBreathController(96);
    core.handleMidiMessage(0xD3, 127, 0, 0);
    fx.settle();
    EXPECT_EQ(core.breathMsb.load(), 127);
    EXPECT_NEAR(s.breath, 127.0f * 128.0f / 16383.0f, 1e-5f);
}

// Guards against the controller table: glide switch threshold, breath with
// its fine part, vibrato and glide sharing one number, pitch bend range.
TEST(Notes, Controllers)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    core.beginAudioBlock();
    core.handleMidiMessage(0xB0, 65, 63, 0);
    fx.settle();
    EXPECT_EQ(s.glideSwitch, 0);
    core.handleMidiMessage(0xB0, 65, 64, 0);
    fx.settle();
    EXPECT_EQ(s.glideSwitch, 1);

    core.handleMidiMessage(0xB0, 34, 127, 0);
    fx.settle();
    EXPECT_EQ(s.breath, 0.0f); // fine part alone changes nothing
    core.handleMidiMessage(0xB0, 2, 127, 0);
    fx.settle();
    EXPECT_NEAR(s.breath, 1.0f, 1e-6f);
    EXPECT_NEAR(s.breathTarget, 1.0f, 1e-6f);

    core.setGlideController(1);
    core.handleMidiMessage(0xB0, 1, 127, 0);
    fx.settle();
    EXPECT_NEAR(s.vibratoRaw, 1.0f, 1e-5f);
    EXPECT_NEAR(s.glideInput, 1.0f, 1e-5f);
    EXPECT_EQ(core.vibratoValue.load(), 127);
    EXPECT_EQ(core.glideValue.load(), 127);

    struct Bend { unsigned lsb, msb; float value; int raw; };
    for (const Bend& b : { Bend { 0x00, 0x40, 0.0f, 0 }, Bend { 0x00, 0x00, -1.0f, -8192 },
                           Bend { 0x7F, 0x7F, 8191.0f / 8192.0f, 8191 } })
    {
        core.handleMidiMessage(0xE0, b.lsb, b.msb, 0);
        fx.settle();
        EXPECT_FLOAT_EQ(s.pitchBend, b.value);
        EXPECT_EQ(core.pitchBendValue.load(), b.raw);
    }
}

// Guards against the legato trace: 60, 62, off 60 keeps the gate and pitch
// 62 and restarts retriggering generators twice; off 62 then releases from
// the level reached; a note during release restarts every generator.
TEST(Notes, LegatoAndReleaseTrace)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    core.setParameter(60, 1.0f); // EG 1 retrigger on
    fx.settle();
    core.noteOn(60, 100);
    EXPECT_EQ(s.egStage[0], 0);
    EXPECT_EQ(s.egStage[1], 0);
    EXPECT_EQ(s.glideNote, 60.0f);
    s.egStage[0] = s.egStage[1] = 2;
    s.egLevel[0] = 0.6f;
    core.noteOn(62, 100);
    EXPECT_EQ(s.egStage[0], 0);       // retrigger on: restarted
    EXPECT_EQ(s.egRestartLevel[0], 0.6f);
    EXPECT_EQ(s.egStage[1], 2);       // retrigger off: gate was open
    EXPECT_EQ(s.glideDistance, 2.0f);
    EXPECT_EQ(s.glideDirection, 1.0f);
    s.egStage[0] = 2;
    core.noteOff(60);
    EXPECT_EQ(s.gateTarget, 1.0f);
    EXPECT_EQ(s.currentNote, 62);
    EXPECT_EQ(s.egStage[0], 0);       // second restart
    EXPECT_EQ(s.egStage[1], 2);
    s.egLevel[1] = 0.4f;
    core.noteOff(62);
    EXPECT_EQ(s.heldKeys, 0);
    EXPECT_EQ(s.gateTarget, 0.0f);
    EXPECT_EQ(s.egStage[1], 3);
    EXPECT_EQ(s.egReleaseLevel[1], 0.4f);

    s.egLevel[1] = 0.2f;
    core.noteOn(65, 50);
    EXPECT_EQ(s.egStage[1], 0);
    EXPECT_EQ(s.egRestartLevel[1], 0.2f);
    EXPECT_EQ(s.glideNote, 65.0f); // no glide into a detached note
    EXPECT_NEAR(s.velocityTarget, 50.0f / 127.0f, 1e-6f);

    core.allNotesOff();
    EXPECT_EQ(s.heldKeys, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.egStage[k], 3);
}

// Guards against key sync: an LFO with key sync restarts at a note from a
// closed gate, not at a legato note.
TEST(Notes, LfoKeySync)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    core.setParameter(77, 1.0f);
    fx.settle();
    s.lfoPhase[0] = s.lfoPhase[1] = 0.3f;
    core.noteOn(60, 100);
    EXPECT_EQ(s.lfoPhase[0], 0.0f);
    EXPECT_EQ(s.lfoPhase[1], 0.3f);
    s.lfoPhase[0] = 0.4f;
    core.noteOn(62, 100);
    EXPECT_EQ(s.lfoPhase[0], 0.4f);
}
