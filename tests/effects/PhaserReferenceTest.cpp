#include "EffectScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Guards the phaser's sound where its arithmetic may be regrouped for speed:
// every 16th frame of the scenario's render at two rates, as the phaser sounded
// before the regrouping, must stay within -100 dB of the render's peak (the
// regrouping itself moves it by -107 dB, with feedback near 1; a coefficient off
// by 0.005% moves it by -50 dB or more). Run with
// ZAL_WRITE_EFFECT_REFERENCE=1 to write the file anew, only for a wanted change
// of sound.
namespace
{
    constexpr int every = 16;
    constexpr double rates[] = { 44100.0, 192000.0 };

    std::string referencePath()
    {
        const char* source = std::getenv ("ZAL_SOURCE_DIR");
        return std::string (source != nullptr ? source : ".") + "/tests/effects/data/PhaserReference.bin";
    }

    std::vector<float> renderFrames (double rate)
    {
        ZalPhaser phaser;
        std::vector<float> frames;
        long position = 0;
        scenario::render ({ &phaser }, rate, [&] (const float* left, const float* right, int n) {
            for (int i = 0; i < n; ++i, ++position)
                if (position % every == 0)
                {
                    frames.push_back (left[i]);
                    frames.push_back (right[i]);
                }
        });
        return frames;
    }
}

TEST (PhaserReference, RegroupedArithmeticStaysWithin100DecibelsOfTheFormerSound)
{
    std::vector<float> rendered;
    for (double rate : rates)
    {
        const auto frames = renderFrames (rate);
        rendered.insert (rendered.end(), frames.begin(), frames.end());
    }

    if (std::getenv ("ZAL_WRITE_EFFECT_REFERENCE") != nullptr)
    {
        std::FILE* out = std::fopen (referencePath().c_str(), "wb");
        ASSERT_NE (out, nullptr) << referencePath();
        std::fwrite (rendered.data(), sizeof (float), rendered.size(), out);
        std::fclose (out);
        GTEST_SKIP() << "wrote " << referencePath();
    }

    std::vector<float> reference (rendered.size() + 1);
    std::FILE* in = std::fopen (referencePath().c_str(), "rb");
    ASSERT_NE (in, nullptr) << referencePath();
    const size_t count = std::fread (reference.data(), sizeof (float), reference.size(), in);
    std::fclose (in);
    ASSERT_EQ (count, rendered.size()) << "the reference holds a different render";

    float peak = 0.0f, worst = 0.0f;
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (rendered[i])) << i;
        peak = std::max (peak, std::abs (reference[i]));
        worst = std::max (worst, std::abs (rendered[i] - reference[i]));
    }
    ASSERT_GT (peak, 0.1f);
    const double worstDecibels = worst > 0.0f ? 20.0 * std::log10 (worst / peak) : -999.0;
    EXPECT_LT (worstDecibels, -100.0) << "worst difference " << worstDecibels << " dB of the peak";
    std::printf ("worst difference %.1f dB of the peak\n", worstDecibels);
}
