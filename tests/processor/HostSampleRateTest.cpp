// Whatever rate a host passes to prepareToPlay, the processor neither crashes
// nor sends non-finite, out-of-range or full-scale DC output.
#include "ProcessorFixture.h"

#include <cmath>
#include <limits>

using namespace zaltest;

// Guards against a divide by zero in the reverb (0, 1, 100 Hz), a crash in the
// effects' prepare (negative, NaN, 1e7 Hz) and a decimator corner above
// Nyquist giving NaN and full-scale DC (3 to 9 kHz).
TEST (HostSampleRate, NonsenseRatesGiveFiniteOutputWithinRange)
{
    const double rates[] = { 0.0, 1.0, 100.0, 1000.0, 3000.0, 6000.0, 8000.0, 9000.0, 1.0e7, 768000.0,
                             std::numeric_limits<double>::quiet_NaN(), -44100.0,
                             std::numeric_limits<double>::infinity() };
    for (const double rate : rates)
    {
        auto processor = makeReadyProcessor (false, 2, rate, testBlock);
        for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
            processor->setFxBypass (e, false);
        auto out = render (*processor, 200, noteWithBreath (69));

        bool finite = true;
        double sum = 0.0;
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const float x = out.getSample (c, i);
                finite = finite && std::isfinite (x) && std::abs (x) <= 1.0f;
                sum += x;
            }
        EXPECT_TRUE (finite) << rate << " Hz";
        EXPECT_GT (peak (out), 0.01f) << rate << " Hz"; // the note still sounds
        EXPECT_LT (std::abs (sum / (2.0 * out.getNumSamples())), 0.1) << rate << " Hz: DC";
    }
}
