#include "EffectHarness.h"

#include <gtest/gtest.h>

// Guards against a write position carried over from a longer line: a host
// that re-prepares at a lower rate shrinks the chorus and delay lines, and
// the old position would then write past the end of the new line.
TEST (EffectRePrepare, LowerRateAfterRunningKeepsEchoesWhereTheyBelong)
{
    struct Case { const char* kind; double firstRate; int run; double secondRate; int echoAt; };
    const Case cases[] = {
        { "chorus", 44100.0, 60000, 22050.0, 35 },  // 1.6 ms at 22.05 kHz
        { "delay", 96000.0, 250000, 44100.0, 11025 }, // Time 0.25 s
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        auto effect = makeEffect (c.kind);
        effect->setParameter (1, c.kind == std::string ("delay") ? 0.25f : 1.0f);
        effect->setParameter (2, 0.0f); // chorus: no sweep; delay: no repeats
        effect->prepare (c.firstRate);
        effect->reset();
        silence (*effect, c.run);

        effect->prepare (c.secondRate);
        effect->reset();
        silence (*effect, 4410);
        const auto out = run (*effect, Stereo::impulse (12000));

        int firstEcho = -1;
        for (int i = 1; i < out.size() && firstEcho < 0; ++i)
            if (std::abs (out.left[(size_t) i]) > 1e-3f)
                firstEcho = i;
        EXPECT_EQ (firstEcho, c.echoAt);
    }
}
