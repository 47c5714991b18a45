#include "EngineFixture.h"
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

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

namespace
{
// An engine on the render's busy path: a held note keeps it from the idle
// shortcut (which applies a whole block's events at its start). The ramps of
// the set-up and of the note have ended, so every ramp slot is free.
struct BusyRender
{
    RenderFixture fx;
    std::vector<float> left, right;

    BusyRender()
    {
        fx.core().pushNoteEvent(0, 60, 100, 0);
        render(static_cast<int>(fx.rate * 0.2));
    }

    void render(int numSamples)
    {
        left.assign(static_cast<size_t>(numSamples), 0.0f);
        right.assign(static_cast<size_t>(numSamples), 0.0f);
        float* outputs[] = { left.data(), right.data() };
        fx.core().render(nullptr, outputs, numSamples);
    }

    // A ramp rising by exactly 1 per sample: its value tells how many samples
    // of the block ran after the event that started it was applied.
    void pushCountingRamp(float* target, unsigned sampleOffset)
    {
        fx.core().pushRampEvent(1000.0f, target, static_cast<float>(1000.5 / fx.rate), sampleOffset);
    }
};
} // namespace

// Guards against events being applied a chunk early or late by the render:
// an event is due at the first 64-sample chunk whose last sample reaches its
// offset (so offset 63 goes with the chunk at 0, 64 and 100 with the one at
// 64); an offset beyond every chunk of the block stays queued.
TEST(EngineEvents, EventsApplyAtTheirChunk)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    struct Case
    {
        unsigned offset;
        float samplesAfter; // in a 256-sample block
    };
    const Case cases[] = { { 0, 256.0f }, { 63, 256.0f }, { 64, 192.0f }, { 100, 192.0f },
                           { 127, 192.0f }, { 128, 128.0f }, { 255, 64.0f }, { 256, 0.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        BusyRender r;
        float noteQueued = 0.0f; // a ramp started through the note queue
        float dataQueued = 0.0f; // a ramp from sample 0, set back to 0 through the data queue
        r.pushCountingRamp(&dataQueued, 0);
        r.pushCountingRamp(&noteQueued, c.offset);
        r.fx.core().pushData(&dataQueued, 0.0f, c.offset);
        r.render(256);
        EXPECT_EQ(noteQueued, c.samplesAfter);
        EXPECT_EQ(dataQueued, c.offset < 256 ? c.samplesAfter : 256.0f);
    }

    // An event beyond the block holds back the events queued behind it.
    BusyRender r;
    float a = 0.0f, b = 0.0f;
    r.fx.core().pushData(&a, 2.0f, 600);
    r.fx.core().pushData(&b, 3.0f, 0);
    r.render(512);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    r.render(640);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 3.0f);
}

// Guards against a value event overtaking a note-queue event of the same
// chunk in the render: the note queue drains first, so a value written in
// that chunk wins over a ramp started there.
TEST(EngineEvents, NoteQueueDrainsBeforeDataQueue)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    BusyRender r;
    float field = 0.0f;
    r.fx.core().pushData(&field, 5.0f, 10);
    r.fx.core().pushRampEvent(2.0f, &field, 0.0f, 20); // zero-time ramp writes at once
    r.render(64);
    EXPECT_EQ(field, 5.0f);

    // The same in a later chunk of a block.
    float later = 0.0f;
    r.fx.core().pushData(&later, 7.0f, 70);
    r.fx.core().pushRampEvent(4.0f, &later, 0.0f, 65);
    r.render(128);
    EXPECT_EQ(later, 7.0f);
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
