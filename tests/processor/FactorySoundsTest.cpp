#include "ProcessorFixture.h"
#include "ProgramTestHome.h"
#include "SoundMeasure.h"

#include <cmath>

using namespace zaltest;
using namespace zalmeasure;

namespace
{
// A note in each factory sound's natural range, in bank order.
constexpr int naturalNotes[32] = { 60, 67, 74, 72, 58, 69, 70, 55, 67, 67, 53, 50, 60, 60, 64, 62,
                                   40, 40, 43, 64, 60, 55, 60, 62, 65, 67, 46, 79, 72, 62, 69, 60 };

} // namespace

// Guards against factory sounds that are silent, out of tune, beyond full
// scale, produce NaN, click at the start of a breath, or sit at levels so
// different that switching sounds jumps in loudness.
TEST (FactorySounds, BreathSwellIsCleanInTuneAndBalanced)
{
    ProgramTestHome home ("sounds");
    auto processor = makeReadyProcessor();
    std::vector<double> levels;

    for (int i = 0; i < 32; ++i)
    {
        SCOPED_TRACE (processor->getProgramName (i).toStdString());
        processor->setCurrentProgram (i);
        processor->prepareToPlay (testRate, testBlock);
        const auto audio = playSwell (*processor, naturalNotes[i], testRate, testBlock, 1.6, 10.0);

        bool finite = true;
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < audio.getNumSamples(); ++n)
            {
                finite = finite && std::isfinite (audio.getSample (c, n));
                peak = std::max (peak, std::abs (audio.getSample (c, n)));
            }
        EXPECT_TRUE (finite);
        EXPECT_LE (peak, 1.0f);
        EXPECT_LT (largestStep (audio, (int) (0.05 * testRate)), 0.05f);
        const double level = rmsDb (audio, (int) (0.8 * testRate), (int) (1.5 * testRate));
        EXPECT_GT (level, -30.0);
        levels.push_back (level);

        for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
            processor->setFxBypass (e, true);
        processor->prepareToPlay (testRate, testBlock);
        const auto dry = playSwell (*processor, naturalNotes[i], testRate, testBlock, 1.6, 10.0);
        for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
            processor->setFxBypass (e, false);

        const double f = detectFrequency (dry, (int) (1.0 * testRate), 4096, testRate);
        ASSERT_GT (f, 0.0);
        const double expected = 440.0 * std::pow (2.0, (naturalNotes[i] - 69) / 12.0);
        // Sounds may sound an octave away from the key (basses, whistles).
        const double octaves = std::log2 (f / expected);
        EXPECT_NEAR (1200.0 * (octaves - std::round (octaves)), 0.0, 25.0) << f << " Hz";
    }

    const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_LT (*high - *low, 12.0);
}
