#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

// Guards against a full ring taking an 8192nd event (and so looking empty)
// and against drops going unnoticed: each kind of push behaves as specified,
// the count of drops rises, and a dropped note still wakes the voice.
TEST(EngineEvents, FullRingsDropAndCount)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    float field = 0.0f;
    core.beginAudioBlock();
    fx.settle();
    const uint32_t before = core.getDroppedEventCount();
    for (int i = 0; i < 8191; ++i)
        core.pushData(&field, static_cast<float>(i), 0);
    core.pushData(&field, 9999.0f, 0);
    EXPECT_EQ(core.getDroppedEventCount(), before + 1);
    core.pushDataPointer(&fx.state().modDestination[0], &fx.state().modSink);
    EXPECT_EQ(core.getDroppedEventCount(), before + 2);

    for (int i = 0; i < 8191; ++i)
        core.pushRampEvent(1.0f, &field, 0.0f, 0);
    fx.state().notePending = 0;
    core.pushNoteEvent(0, 60, 100, 0);
    EXPECT_EQ(core.getDroppedEventCount(), before + 3);
    EXPECT_NE(fx.state().notePending, 0);

    core.processDataEvents(63);
    EXPECT_FLOAT_EQ(field, 8190.0f); // the last accepted value, not the dropped one
}

// Guards against events being applied a chunk early or late: offset 100 is
// due at the chunk starting at 64, not at 0; an offset beyond every chunk of
// the block stays queued and holds back the events behind it.
TEST(EngineEvents, EventsApplyAtTheirChunk)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.beginAudioBlock();
    float a = 0.0f, b = 0.0f;
    core.pushData(&a, 1.0f, 100);
    core.processDataEvents(63);
    EXPECT_EQ(a, 0.0f);
    core.processDataEvents(127);
    EXPECT_EQ(a, 1.0f);

    core.pushData(&a, 2.0f, 600);
    core.pushData(&b, 3.0f, 0);
    fx.runEventBlock(512);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 0.0f); // held back behind the late event
    core.processDataEvents(639);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 3.0f);
}

// Guards against a value event overtaking a note event of the same chunk:
// the note (here a velocity ramp start) is applied first, so a value event
// on the same field in that chunk wins.
TEST(EngineEvents, NoteQueueDrainsBeforeDataQueue)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.beginAudioBlock();
    float field = 0.0f;
    core.pushData(&field, 5.0f, 10);
    core.pushRampEvent(2.0f, &field, 0.0f, 20); // zero-time ramp writes at once
    core.processNoteEvents(63);
    EXPECT_EQ(field, 2.0f);
    core.processDataEvents(63);
    EXPECT_EQ(field, 5.0f);

    core.pushNoteEvent(0, 64, 100, 5);
    core.pushData(&fx.state().egRetrigger[0], 1.0f, 0);
    core.processNoteEvents(63);
    EXPECT_EQ(fx.state().currentNote, 64);
    EXPECT_EQ(fx.state().egRetrigger[0], 0.0f);
}

// Guards against the printed diagnostics: a full ring prints its line once
// per dropped pointer or note event from a control thread.
TEST(EngineEvents, FullRingPrintsFromControlThread)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    float field = 0.0f;
    for (int i = 0; i < 8191; ++i)
        core.pushData(&field, 1.0f, 0);
    testing::internal::CaptureStdout();
    core.pushData(&field, 1.0f, 0);
    core.pushDataPointer(&fx.state().modDestination[0], &fx.state().modSink);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Data queue full!!\n");
}
