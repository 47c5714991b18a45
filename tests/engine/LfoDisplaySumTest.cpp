#include "RenderFixture.h"
#include "engine/ParameterTable.h"

#include <cstdint>

// Guards against the display's sum and count running out of range while no
// editor reads them: a 32-bit count overflows after 2^31 samples (3.1 hours
// at 192 kHz) and a float sum stops growing past 2^24, so the first mean
// after the editor reopens would be wrong. The totals start at hours of
// samples of a steady +1 output, and the LFO goes on giving +1.
TEST(LfoDisplaySum, HoursOfSamplesWithoutAReadKeepTheMean)
{
    RenderFixture fx(192000.0);
    ZalCore& engine = fx.core();
    for (int l = 0; l < 2; ++l)
    {
        const auto number = std::to_string(l + 1);
        engine.setParameter(static_cast<unsigned>(ZalParameters::findIndex(("Lfo" + number + "Waveform").c_str())), 2.0f); // square
        engine.setParameter(static_cast<unsigned>(ZalParameters::findIndex(("Lfo" + number + "Speed").c_str())), 0.0f);    // slowest
    }
    std::vector<float> left(4096), right(4096);
    float* outputs[2] { left.data(), right.data() };
    engine.beginAudioBlock();
    engine.render(nullptr, outputs, 1); // the settings apply

    // The square's first half (the phase below 0.5) is +1.
    const int64_t hours = (int64_t { 1 } << 31) + 977;
    for (int l = 0; l < 2; ++l)
    {
        double sum = 0.0;
        int64_t count = 0;
        engine.takeLfoDisplaySum(l, sum, count);
        ASSERT_EQ(sum, static_cast<double>(count)) << "LFO " << l + 1 << " does not give +1";
        fx.state().lfoDisplaySum[l] = static_cast<double>(hours);
        fx.state().lfoDisplayCount[l] = hours;
    }
    engine.beginAudioBlock();
    engine.render(nullptr, outputs, 4096);

    // Both ways to read: the sum and count (LFO 1), the mean (LFO 2).
    double sum = 0.0;
    int64_t count = 0;
    engine.takeLfoDisplaySum(0, sum, count);
    EXPECT_EQ(count, hours + 4096);
    EXPECT_EQ(sum / static_cast<double>(count), 1.0);
    EXPECT_EQ(engine.getLfoDisplayValue(1), 1.0f);
}
