#include "effects/ReverbTank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

// Guards the reverb's sound through its rewrite: against juce::Reverb, whose
// network it keeps, the output must match bit for bit at every rate the
// plug-in meets, through setting changes (the smoothed gains and damping),
// freeze, a reset and long tails that wrap every delay line many times; with
// the combs' 128-bit steps and, where the processor has them, the 256-bit ones.
TEST(ReverbTank, MatchesJuceReverbBitForBit)
{
    const bool wideAvailable = ReverbTank::wideCombs;
    for (bool wide : { false, true })
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 22050.0 })
    {
        if (wide && ! wideAvailable)
            continue;
        ReverbTank::wideCombs = wide;
        SCOPED_TRACE(rate);
        SCOPED_TRACE(wide ? "256-bit combs" : "128-bit combs");
        ReverbTank tank;
        juce::Reverb reference;
        tank.setSampleRate(rate);
        reference.setSampleRate(rate);

        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> l1(512), r1(512), l2(512), r2(512);
        int differences = 0;
        for (int block = 0; block < 400; ++block)
        {
            if (block % 37 == 0)
            {
                juce::Reverb::Parameters p;
                p.roomSize = unit(random);
                p.damping = unit(random);
                p.wetLevel = unit(random);
                p.dryLevel = unit(random);
                p.width = unit(random);
                p.freezeMode = block % 111 == 0 ? 1.0f : 0.0f;
                tank.setParameters(p);
                reference.setParameters(p);
            }
            if (block == 250)
            {
                tank.reset();
                reference.reset();
            }
            for (size_t n = 0; n < l1.size(); ++n)
            {
                // Bursts and silences, so tails decay towards the denormal range.
                const bool sounding = block % 50 < 10;
                l1[n] = l2[n] = sounding ? unit(random) - 0.5f : 0.0f;
                r1[n] = r2[n] = sounding ? unit(random) - 0.5f : 0.0f;
            }
            const int count = 1 + block % 512;
            tank.processStereo(l1.data(), r1.data(), count);
            reference.processStereo(l2.data(), r2.data(), count);
            differences += std::memcmp(l1.data(), l2.data(), sizeof(float) * static_cast<size_t>(count)) != 0;
            differences += std::memcmp(r1.data(), r2.data(), sizeof(float) * static_cast<size_t>(count)) != 0;
        }
        EXPECT_EQ(differences, 0);
    }
    ReverbTank::wideCombs = wideAvailable;
}
