#include "EngineFixture.h"

#include <gtest/gtest.h>

// Guards against a restarted ramp jumping: it reuses its slot and continues
// from the present value, and ends exactly on the new end value.
TEST(Ramps, RestartContinuesFromPresentValue)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    float field = 0.0f;
    core.startRamp(1.0f, &field, 100.0f / 44100.0f); // 100 samples
    for (int i = 0; i < 50; ++i)
        core.stepRamps();
    EXPECT_NEAR(field, 0.5f, 1e-5f);
    core.startRamp(0.0f, &field, 100.0f / 44100.0f);
    int slotsOnField = 0;
    for (const auto& r : core.ramps)
        slotsOnField += r.target == &field ? 1 : 0;
    EXPECT_EQ(slotsOnField, 1);
    core.stepRamps();
    EXPECT_NEAR(field, 0.495f, 1e-5f);
    for (int i = 0; i < 120; ++i)
        core.stepRamps();
    EXPECT_EQ(field, 0.0f);
}

// Guards against a seventeenth ramp stealing the wrong slot or leaving the
// interrupted ramp short of its end: the slot with the fewest samples left,
// highest-numbered among ties, is finished at its end value and reused.
TEST(Ramps, SeventeenthRampFinishesTheShortest)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.resetRamps();
    float fields[17] = {};
    const int lengths[16] = { 900, 800, 300, 700, 300, 600, 500, 400, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700 };
    for (int i = 0; i < 16; ++i)
        core.startRamp(static_cast<float>(i + 1), &fields[i], lengths[i] / 44100.0f);
    core.startRamp(99.0f, &fields[16], 0.01f);
    EXPECT_EQ(core.ramps[4].target, &fields[16]); // slots 2 and 4 tie at 300: 4 goes
    EXPECT_EQ(fields[4], 5.0f);
    EXPECT_EQ(core.ramps[2].target, &fields[2]);
    EXPECT_EQ(fields[2], 0.0f);
}

// Guards against summed increments leaving a rounding error, or the end
// value waiting for a block's end: the step that finishes a ramp writes its
// exact end value and frees its slot.
TEST(Ramps, FinishedRampsEndExactly)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.resetRamps();
    float field = 0.1f;
    core.startRamp(0.7f, &field, 0.01f); // 440 steps (0.01f s is just short of 441) of a non-representable increment
    for (int i = 0; i < 439; ++i)
        core.stepRamps();
    EXPECT_NE(field, 0.7f);
    EXPECT_EQ(core.ramps[0].target, &field);
    core.stepRamps();
    EXPECT_EQ(field, 0.7f);
    EXPECT_EQ(core.ramps[0].target, &core.rampDummy);
}

// Guards against zero or sub-sample times: the value is set at once and a
// slot that was ramping the same field is freed.
TEST(Ramps, ZeroTimeSetsAtOnceAndFreesTheSlot)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    core.resetRamps();
    float field = 0.0f;
    core.startRamp(1.0f, &field, 0.05f);
    core.stepRamps();
    for (float seconds : { 0.0f, -1.0f, 0.5f / 44100.0f })
    {
        core.startRamp(0.25f, &field, seconds);
        EXPECT_EQ(field, 0.25f);
        for (const auto& r : core.ramps)
            EXPECT_NE(r.target, &field);
        core.startRamp(1.0f, &field, 0.05f);
    }
}
