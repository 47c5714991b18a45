#include "EffectHarness.h"

#include <gtest/gtest.h>

// Guards against any corner of the parameter space running away or producing
// NaN at any host rate: every combination of minimum and maximum values, with
// full-scale noise, must give finite output within a sane bound.
TEST (EffectExtremes, EveryCornerStaysFiniteAndBoundedAtEveryRate)
{
    struct Kind { const char* name; float bound; };
    // The phaser clamps to 1; the delay's feedback tops out at 0.99; the
    // reverb's wet path has a gain of 3.
    const Kind kinds[] = { { "phaser", 1.0f }, { "chorus", 1.0f }, { "delay", 60.0f }, { "reverb", 12.0f } };
    const auto noise = Stereo::noise (8192, 21);

    for (const auto& kind : kinds)
        for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            auto probe = makeEffect (kind.name);
            const int numParameters = probe->getNumParameters();

            for (int corner = 0; corner < (1 << numParameters); ++corner)
            {
                auto effect = makeEffect (kind.name);
                for (int i = 0; i < numParameters; ++i)
                {
                    const auto* row = effect->getParameterInfo (i);
                    effect->setParameter (i, (corner >> i) & 1 ? row->maximum : row->minimum);
                }
                effect->prepare (rate);
                effect->reset();

                float peak = 0.0f;
                bool finite = true;
                for (int pass = 0; pass < samplesFor (0.25, rate) / noise.size() + 1; ++pass)
                {
                    const auto out = run (*effect, noise);
                    for (int i = 0; i < out.size(); ++i)
                    {
                        finite = finite && std::isfinite (out.left[(size_t) i]) && std::isfinite (out.right[(size_t) i]);
                        peak = std::max ({ peak, std::abs (out.left[(size_t) i]), std::abs (out.right[(size_t) i]) });
                    }
                }

                ASSERT_TRUE (finite) << kind.name << " at " << rate << " Hz, corner " << corner;
                ASSERT_LE (peak, kind.bound) << kind.name << " at " << rate << " Hz, corner " << corner;
            }
        }
}
