#include "EffectScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Guards the sound of the effects against arithmetic regrouped for speed:
// every 16th frame of the scenario's render at two rates, as the effect
// sounded before any regrouping, must stay within -100 dB of the render's
// peak. The regrouping so far moves the phaser by -107 dB (feedback near 1)
// and the delay by -144 dB; the chorus and reverb still match their stored
// renders exactly. A phaser coefficient off by 0.005% moves it by -50 dB or
// more. Run
// with ZAL_WRITE_EFFECT_REFERENCE=1 to write the files anew, only for a wanted
// change of sound; a comma-separated list of kinds (chorus,reverb) writes only
// theirs, so the older references keep the sound they hold.
namespace
{
    constexpr int every = 16;
    constexpr double rates[] = { 44100.0, 192000.0 };

    std::string referencePath (const std::string& file)
    {
        const char* source = std::getenv ("ZAL_SOURCE_DIR");
        return std::string (source != nullptr ? source : ".") + "/tests/effects/data/" + file;
    }

    std::vector<float> renderFrames (const char* kind, double rate)
    {
        auto effect = makeEffect (kind);
        std::vector<float> frames;
        long position = 0;
        scenario::render ({ effect.get() }, rate, [&] (const float* left, const float* right, int n) {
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

TEST (RegroupedReference, EveryEffectStaysWithin100DecibelsOfItsFormerSound)
{
    const char* const writeList = std::getenv ("ZAL_WRITE_EFFECT_REFERENCE");
    const auto writes = [writeList] (const std::string& kind) {
        if (writeList == nullptr)
            return false;
        const std::string list = std::string (",") + writeList + ",";
        return list == ",1," || list.find ("," + kind + ",") != std::string::npos;
    };

    const struct
    {
        const char* kind;
        const char* file;
    } cases[] = { { "phaser", "PhaserReference.bin" },
                  { "delay", "DelayReference.bin" },
                  { "chorus", "ChorusReference.bin" },
                  { "reverb", "ReverbReference.bin" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const std::string path = referencePath (c.file);
        std::vector<float> rendered;
        for (double rate : rates)
        {
            const auto frames = renderFrames (c.kind, rate);
            rendered.insert (rendered.end(), frames.begin(), frames.end());
        }

        if (writes (c.kind))
        {
            std::FILE* out = std::fopen (path.c_str(), "wb");
            ASSERT_NE (out, nullptr) << path;
            std::fwrite (rendered.data(), sizeof (float), rendered.size(), out);
            std::fclose (out);
            std::printf ("wrote %s\n", path.c_str());
            continue;
        }

        std::vector<float> reference (rendered.size() + 1);
        std::FILE* in = std::fopen (path.c_str(), "rb");
        ASSERT_NE (in, nullptr) << path;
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
        std::printf ("%s: worst difference %.1f dB of the peak\n", c.kind, worstDecibels);
    }
}
