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
// An engine on the render's busy path: a held note keeps the voice awake.
// The ramps of the set-up and of the note have ended, so every ramp slot is
// free.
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

// Guards against events being applied early or late by the render (at the
// start of a 64-sample chunk, of a block, or of the busy part of one): each
// applies at its own sample, whatever its offset within a chunk; one due
// past the block's end plays on the block's last sample.
TEST(EngineEvents, EventsApplyAtTheirSample)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    for (const unsigned offset : { 0u, 1u, 63u, 64u, 100u, 127u, 128u, 255u, 256u, 600u })
    {
        SCOPED_TRACE(offset);
        BusyRender r;
        float noteQueued = 0.0f; // a ramp started through the note queue
        float dataQueued = 0.0f; // a ramp from sample 0, set back to 0 through the data queue
        r.pushCountingRamp(&dataQueued, 0);
        r.pushCountingRamp(&noteQueued, offset);
        r.fx.core().pushData(&dataQueued, 0.0f, offset);
        r.render(256);
        const float samplesAfter = 256.0f - static_cast<float>(std::min(offset, 255u));
        EXPECT_EQ(noteQueued, samplesAfter);
        EXPECT_EQ(dataQueued, samplesAfter);
    }

    // Nothing stays queued for a later block: an event past the block's end
    // and the events behind it all play within it.
    BusyRender r;
    float a = 0.0f, b = 0.0f;
    r.fx.core().pushData(&a, 2.0f, 600);
    r.fx.core().pushData(&b, 3.0f, 0);
    r.render(512);
    EXPECT_EQ(a, 2.0f);
    EXPECT_EQ(b, 3.0f);
}

// Guards against one queue overtaking the other: value events and note-queue
// events (notes, ramps) apply in the order of their samples, whichever queue
// holds them; at one sample the note queue goes first, so a value written
// there wins over a ramp started there.
TEST(EngineEvents, QueuesApplyInTheOrderOfTheirSamples)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    struct Case
    {
        unsigned dataAt, rampAt;
        float expected;
    };
    for (const Case c : { Case { 10, 20, 2.0f }, Case { 20, 10, 5.0f }, Case { 15, 15, 5.0f }, Case { 70, 65, 5.0f },
                          Case { 65, 70, 2.0f } })
    {
        SCOPED_TRACE(testing::Message() << c.dataAt << " " << c.rampAt);
        BusyRender r;
        float field = 0.0f;
        r.fx.core().pushData(&field, 5.0f, c.dataAt);
        r.fx.core().pushRampEvent(2.0f, &field, 0.0f, c.rampAt); // zero-time ramp writes at once
        r.render(128);
        EXPECT_EQ(field, c.expected);
    }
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
