#include "RenderFixture.h"

#include "support/AllocationCounter.h"

#include <cfloat>
#include <cmath>
#include <random>

namespace
{
bool isDenormal(float v) { return v != 0.0f && std::fabs(v) < FLT_MIN; }
}

// Guards against the filter tables: the cap at half the rate less 1 Hz, and
// t, g, a following their formulas at the oversampled rate.
TEST(RenderSignal, FilterTablesFollowTheCutoffScale)
{
    ZalCore core;
    core.prepare(44100.0);
    const float* t = core.tables[ZalCore::filterTTable];
    const float* g = core.tables[ZalCore::filterGTable];
    const float* a = core.tables[ZalCore::filterATable];
    EXPECT_NEAR(t[172], 2.0 * 22049.0 / 176400.0, 1e-6);
    EXPECT_EQ(t[173], t[172]);
    for (int k : { 0, 50, 93, 120, 150 })
    {
        const double f = 440.0 * std::pow(2.0, (k - 93) / 12.0);
        const double tk = 2.0 * f / 176400.0;
        EXPECT_NEAR(t[k], tk, 1e-6 * tk + 1e-9) << k;
        EXPECT_NEAR(g[k], 1.0 - std::exp(-3.1415926535 * tk * (0.9988 - 0.649 * tk + 0.4955 * tk * tk + 1.873 * tk * tk * tk)), 1e-6) << k;
        EXPECT_NEAR(a[k], 0.9968 + 1.8409 * tk - 3.9364 * tk * tk, 1e-6) << k;
    }
    core.prepare(192000.0);
    EXPECT_EQ(core.oversampling, 1);
    EXPECT_NEAR(core.tables[ZalCore::filterTTable][172], 2.0 * 42192.33 / 192000.0, 1e-4);
}

// Guards against a low-pass that does not cut: a tone well above the cutoff
// comes out far weaker than one well below it.
TEST(RenderSignal, LowPassCutsAboveItsCutoff)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    auto level = [](int note) {
        RenderFixture fx(48000.0);
        fx.usePlainTone(4.0f);
        fx.core().setParameter(37, 3.9f); // cutoff index 24 + 51 + 0.598: about 75.6 (161 Hz)
        const auto out = fx.playNote(note, 0.6);
        double sum = 0.0;
        for (size_t i = out.left.size() / 2; i < out.left.size(); ++i)
            sum += out.left[i] * out.left[i];
        return std::sqrt(sum / static_cast<double>(out.left.size() / 2));
    };
    const double below = level(24);
    const double above = level(72); // 523 Hz
    EXPECT_GT(below, 0.01);
    EXPECT_LT(above, below * 0.05);
}

// Guards against NaN, infinity and denormals from any corner of the
// parameter space: random programs with random notes and breath.
TEST(RenderSignal, RandomProgramsStayFinite)
{
    RenderFixture fx(48000.0);
    ZalCore& core = fx.core();
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    constexpr int block = 96;
    std::vector<float> l(block), r(block);
    float* outputs[2] = { l.data(), r.data() };
    core.beginAudioBlock();
    int bad = 0;
    const int programs = threadSanitizerBuild ? 300 : 10000;
    for (int program = 0; program < programs && bad == 0; ++program)
    {
        for (unsigned i = 0; i < 151; ++i)
        {
            const ParameterInfo* row = ZalCore::getParameterInfo(i);
            core.setParameter(i, row->minimum + (row->maximum - row->minimum) * unit(random));
        }
        core.handleMidiMessage(0x90, static_cast<unsigned>(random() % 128), 1 + random() % 127, 0);
        core.handleMidiMessage(0xB0, 2, random() % 128, 10);
        core.handleMidiMessage(0xB0, 1, random() % 128, 20);
        core.handleMidiMessage(0xE0, random() % 128, random() % 128, 30);
        if (program % 7 == 0)
            core.handleMidiMessage(0x80, static_cast<unsigned>(random() % 128), 0, 50);
        for (int pass = 0; pass < 2; ++pass)
        {
            core.render(nullptr, outputs, block);
            for (int n = 0; n < block; ++n)
                if (!std::isfinite(l[n]) || !std::isfinite(r[n]) || isDenormal(l[n]) || isDenormal(r[n]))
                    ++bad;
        }
        if (program % 500 == 499)
            core.resetVoice();
    }
    EXPECT_EQ(bad, 0);
}

// Guards against a table read one past its end where a value sits exactly
// at an end of its range, which random values never reach: programs whose
// values are each the minimum, the maximum or between, with the played
// controllers at their ends, at the lowest and highest rates the engine
// takes. The address tree sees such a read itself; here only what it plays.
TEST(RenderSignal, ValuesAtTheEndsOfTheirRangesStayFinite)
{
    std::mt19937 random(4321);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto end = [&](unsigned top) { return random() % 2 == 0 ? 0u : top; };
    constexpr int block = 64;
    std::vector<float> l(block), r(block);
    float* outputs[2] = { l.data(), r.data() };
    for (const double rate : { 1000.0, 22050.0, 44100.0, 96000.0, 192000.0, 768000.0 })
    {
        RenderFixture fx(rate);
        ZalCore& core = fx.core();
        core.beginAudioBlock();
        int bad = 0;
        for (int program = 0; program < 400 && bad == 0; ++program)
        {
            for (unsigned i = 0; i < 151; ++i)
            {
                const ParameterInfo* row = ZalCore::getParameterInfo(i);
                const float between = row->minimum + (row->maximum - row->minimum) * unit(random);
                const unsigned pick = random() % 3;
                core.setParameter(i, pick == 0 ? row->minimum : (pick == 1 ? row->maximum : between));
            }
            core.handleMidiMessage(0x90, end(127), 1 + end(126), 0);
            for (unsigned controller : { 2u, 1u, 5u, 65u })
                core.handleMidiMessage(0xB0, controller, end(127), 4);
            core.handleMidiMessage(0xD0, end(127), 0, 6);
            core.handleMidiMessage(0xE0, end(127), end(127), 8);
            if (program % 5 == 0)
                core.handleMidiMessage(0x80, end(127), 0, 40);
            for (int pass = 0; pass < 3; ++pass)
            {
                core.render(nullptr, outputs, block);
                for (int n = 0; n < block; ++n)
                    if (!std::isfinite(l[n]) || !std::isfinite(r[n]))
                        ++bad;
            }
            if (program % 100 == 99)
                core.resetVoice();
        }
        EXPECT_EQ(bad, 0) << rate << " Hz";
    }
}

// Guards against the audio thread allocating or locking: MIDI handling,
// setters called on the audio thread and the render itself.
TEST(RenderSignal, RenderAllocatesNothingAndTakesNoLock)
{
    if (!AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build keeps its own allocator";
    RenderFixture fx(44100.0);
    ZalCore& core = fx.core();
    core.setParameter(47, 1.0f);
    core.setParameter(124, 5.0f);
    core.setParameter(127, 5.0f);
    std::vector<float> l(512), r(512), in(512, 0.1f);
    float* outputs[2] = { l.data(), r.data() };
    const float* inputs[2] = { in.data(), nullptr };
    core.render(inputs, outputs, 512); // first block outside the scope

    AllocationCounter::Scope scope;
    for (int block = 0; block < 50; ++block)
    {
        core.beginAudioBlock();
        core.handleMidiMessage(0xB0, 2, static_cast<unsigned>(block * 2), 0);
        if (block % 10 == 0)
            core.handleMidiMessage(0x90, 60 + static_cast<unsigned>(block / 10), 100, 100);
        core.handleMidiMessage(0xE0, 0, 0x50, 300);
        core.setParameter(37, static_cast<float>(block % 10)); // host automation on the audio thread
        core.render(inputs, outputs, 512);
    }
    const auto allocations = scope.allocations();
    const auto locks = scope.locks();
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks, 0u);
}

// Guards against the pulse built from two saws: width 0.5 gives a square
// (as much time high as low), width 0 gives silence.
TEST(RenderSignal, PulseWidthShapesThePulse)
{
    ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER();
    auto render = [](float width) {
        RenderFixture fx(48000.0);
        fx.usePlainTone(3.0f);
        fx.core().setParameter(4, 0.0f);  // no waveform-2 path
        fx.core().setParameter(5, 10.0f); // pulse level
        fx.core().setParameter(6, width);
        return fx.playNote(45, 1.0).left;
    };
    const auto square = render(5.0f);
    int high = 0, low = 0;
    double energy = 0.0;
    for (size_t i = square.size() / 2; i < square.size(); ++i)
    {
        (square[i] > 0.0f ? high : low) += 1;
        energy += square[i] * square[i];
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_NEAR(static_cast<double>(high) / (high + low), 0.5, 0.05);

    const auto silent = render(0.0f); // after the DC blocker's decay of the start
    for (size_t i = silent.size() * 3 / 4; i < silent.size(); ++i)
        ASSERT_NEAR(silent[i], 0.0f, 1e-5f) << i;
}
