#include "RenderFixture.h"

#include <cmath>

namespace
{
// Renders one sample at a time until pred() holds; returns the samples taken.
template <typename Predicate>
int samplesUntil(ZalCore& core, Predicate pred, int limit)
{
    float l = 0.0f, r = 0.0f;
    float* outputs[2] = { &l, &r };
    for (int n = 1; n <= limit; ++n)
    {
        core.render(nullptr, outputs, 1);
        if (pred())
            return n;
    }
    return -1;
}
}

// Guards against envelope stage lengths: attack 10^(0.0352x - 2.551) s,
// decay 10^(0.0291x - 2.056) s for a time index x in 0..100; within 2 %.
TEST(RenderTiming, EnvelopeStagesLastTheirFormulaTimes)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    struct Case { float attack; float decay; };
    for (const Case c : { Case { 0.0f, 5.0f }, Case { 5.0f, 2.0f }, Case { 3.0f, 0.0f } })
    {
        RenderFixture fx(48000.0);
        ZalCore& core = fx.core();
        DspState& s = fx.state();
        core.setParameter(56, c.attack);
        core.setParameter(57, c.decay);
        core.setParameter(58, 5.0f);
        core.beginAudioBlock();
        core.queueNoteOn(0, 60, 100, 0);
        const double attackSeconds = std::pow(10.0, 0.03524176374259158 * c.attack * 10.0 - 2.551016901713846);
        const double decaySeconds = std::pow(10.0, 0.029125878566535722 * c.decay * 10.0 - 2.0556068658995925);
        const int attack = samplesUntil(core, [&] { return s.egStage[0] == 1; }, 960000);
        const int decay = samplesUntil(core, [&] { return s.egStage[0] == 2; }, 960000);
        EXPECT_NEAR(attack / 48000.0, attackSeconds, 0.02 * attackSeconds + 1.0 / 48000.0) << c.attack;
        EXPECT_NEAR(decay / 48000.0, decaySeconds, 0.02 * decaySeconds + 1.0 / 48000.0) << c.decay;
        EXPECT_NEAR(s.egLevel[0], 0.5f, 1e-3f);
    }
}

// Guards against glide times: in "Time" mode an interval of any size takes
// (k/100)^2 * 1.5 s at speed index k; in "Rate" mode it moves 8/(k/100)^2
// semitones a second; within 2 %.
TEST(RenderTiming, GlideFollowsItsFormulas)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    struct Case { float mode; int interval; };
    for (const Case c : { Case { 0.0f, 12 }, Case { 0.0f, 3 }, Case { 1.0f, 7 } })
    {
        RenderFixture fx(44100.0);
        ZalCore& core = fx.core();
        DspState& s = fx.state();
        core.setParameter(118, 0.0f); // the glide controller does not scale the speed
        core.setParameter(119, c.mode);
        core.setParameter(120, 5.0f); // index trunc(0.5 * 101) = 50
        core.beginAudioBlock();
        core.queueNoteOn(0, 60, 100, 0);
        samplesUntil(core, [] { return true; }, 1);
        core.queueNoteOn(0, 60 + c.interval, 100, 0);
        const float target = 60.0f + static_cast<float>(c.interval);
        const int n = samplesUntil(core, [&] { return s.glideNote == target; }, 441000);
        const double k = 0.5;
        const double expected = c.mode < 0.5f ? k * k * 1.5 : c.interval / (8.0 / (k * k));
        EXPECT_NEAR(n / 44100.0, expected, 0.02 * expected) << c.mode << " " << c.interval;
    }
}

// Guards against the keep-alive: after the last generator finishes, the
// voice renders 1 + trunc(0.2 fs) more samples, rounded up to the 64-sample
// grid of the running count (never to a block's end), then goes idle, where
// the LFOs keep running.
TEST(RenderTiming, TailLengthThenIdle)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    RenderFixture fx(48000.0);
    ZalCore& core = fx.core();
    DspState& s = fx.state();
    EXPECT_EQ(s.tailLength, 9601);
    for (int k = 0; k < 4; ++k)
    {
        core.setParameter(56 + 5 * k, 0.0f);
        core.setParameter(59 + 5 * k, 0.0f);
    }
    constexpr int block = 256;
    std::vector<float> l(block), r(block);
    float* outputs[2] = { l.data(), r.data() };
    core.beginAudioBlock();
    core.queueNoteOn(0, 60, 100, 0);
    core.queueNoteOff(0, 60, 10); // on and off in one block still wake the voice
    core.render(nullptr, outputs, 100);
    EXPECT_GT(s.tailSamplesLeft, 0);
    // One sample at a time: where the voice rests must not wait for a block's end.
    int64_t sample = 100;
    while (!s.idle && sample < 100000)
    {
        core.render(nullptr, outputs, 1);
        ++sample;
    }
    ASSERT_TRUE(s.idle);
    EXPECT_EQ(sample % 64, 0);
    const int64_t idleAt = sample;
    while (s.tailSamplesLeft > 0 && sample < 200000)
    {
        core.render(nullptr, outputs, 1);
        ++sample;
    }
    EXPECT_EQ(sample - idleAt, (9601 + 63) / 64 * 64);

    const float phase = s.lfoPhase[0];
    core.render(nullptr, outputs, block);
    EXPECT_NE(s.lfoPhase[0], phase);
    for (float v : l)
        EXPECT_EQ(v, 0.0f);
}
