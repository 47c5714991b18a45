#include "RenderFixture.h"

#include <algorithm>
#include <cmath>

namespace
{
// Feeds the left input (through OSC 1's "Ext.In L" waveform, set up by
// usePlainTone(1)) with an impulse after the voice has settled, and returns
// both output channels.
OfflineRender::Result impulseThroughVoice(RenderFixture& fx, int impulseAt, int length)
{
    ZalCore& core = fx.core();
    core.beginAudioBlock();
    core.handleMidiMessage(0xB0, 2, 127, 0);
    core.handleMidiMessage(0x90, 60, 100, 0);
    OfflineRender::Result out;
    out.left.assign(static_cast<size_t>(length), 0.0f);
    out.right.assign(static_cast<size_t>(length), 0.0f);
    std::vector<float> input(static_cast<size_t>(length), 0.0f);
    input[static_cast<size_t>(impulseAt)] = 1.0f;
    for (int start = 0; start < length; start += 256)
    {
        core.beginAudioBlock();
        const float* inputs[2] = { input.data() + start, nullptr };
        float* outputs[2] = { out.left.data() + start, out.right.data() + start };
        core.render(inputs, outputs, std::min(256, length - start));
    }
    return out;
}

size_t peakIndex(const std::vector<float>& signal, size_t from)
{
    size_t best = from;
    for (size_t i = from; i < signal.size(); ++i)
        if (std::fabs(signal[i]) > std::fabs(signal[best]))
            best = i;
    return best;
}
}

// Guards against the enhancer: mix 0 gives two identical channels, mix 1
// puts each side its own delay behind (10 ms left, 20 ms right by default).
TEST(RenderOutput, EnhancerMixAndDelays)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    {
        RenderFixture fx(48000.0);
        fx.usePlainTone(1.0f);
        const auto out = impulseThroughVoice(fx, 9600, 19200);
        EXPECT_EQ(out.left, out.right);
        EXPECT_GT(std::fabs(out.left[peakIndex(out.left, 9600)]), 1e-3f);
    }
    RenderFixture fx(48000.0);
    fx.usePlainTone(1.0f);
    fx.core().setParameter(127, 10.0f);
    const auto out = impulseThroughVoice(fx, 9600, 19200);
    const size_t left = peakIndex(out.left, 9600);
    const size_t right = peakIndex(out.right, 9600);
    EXPECT_EQ(right - left, 480u);
}

// Guards against the master level taper: level 5 (0.5) gives a quarter of
// the output of level 10.
TEST(RenderOutput, MasterLevelIsSquareLaw)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    auto peak = [](float level) {
        RenderFixture fx(48000.0);
        fx.usePlainTone(1.0f);
        fx.core().setParameter(129, level);
        const auto out = impulseThroughVoice(fx, 9600, 12000);
        return std::fabs(out.left[peakIndex(out.left, 9600)]);
    };
    EXPECT_NEAR(peak(5.0f) / peak(10.0f), 0.25, 1e-3);
}

// Guards against the exciter's delay: with mix 0 it is a pure delay of
// 1 + 20 (1 - frequency) samples, so frequency 0 puts the impulse 20
// samples later than frequency 10.
TEST(RenderOutput, ExciterAtMixZeroIsAPureDelay)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    auto peakAt = [](float frequency) {
        RenderFixture fx(48000.0);
        fx.usePlainTone(1.0f);
        fx.core().setParameter(123, frequency);
        const auto out = impulseThroughVoice(fx, 9600, 12000);
        return peakIndex(out.left, 9600);
    };
    EXPECT_EQ(peakAt(0.0f) - peakAt(10.0f), 20u);
}

// Guards against a DC offset reaching the output: a constant input settles
// to zero through the DC blocker.
TEST(RenderOutput, ConstantInputSettlesToZero)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    RenderFixture fx(48000.0);
    fx.usePlainTone(1.0f);
    ZalCore& core = fx.core();
    core.beginAudioBlock();
    core.handleMidiMessage(0xB0, 2, 127, 0);
    core.handleMidiMessage(0x90, 60, 100, 0);
    std::vector<float> input(512, 0.5f), l(512), r(512);
    const float* inputs[2] = { input.data(), input.data() };
    float* outputs[2] = { l.data(), r.data() };
    float early = 0.0f;
    for (int block = 0; block < 375; ++block) // 4 s
    {
        core.render(inputs, outputs, 512);
        if (block == 10)
            early = std::fabs(l[511]);
    }
    EXPECT_GT(early, 1e-3f);
    EXPECT_LT(std::fabs(l[511]), 1e-5f);
    EXPECT_LT(std::fabs(r[511]), 1e-5f);
}
