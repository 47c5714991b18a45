#include "RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
float peakOfBlocks(ZalCore& core, int blocks)
{
    std::vector<float> l(512), r(512);
    float* outputs[2] = { l.data(), r.data() };
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        core.render(nullptr, outputs, 512);
        for (size_t n = 0; n < l.size(); ++n)
            peak = std::max({ peak, std::fabs(l[n]), std::fabs(r[n]) });
    }
    return peak;
}
}

// Guards against reading freed tables: the shared set is freed with the last
// engine that counted a claim, so an engine whose loading thread has not yet
// counted its own must not play from a set another engine published (that
// engine may be closed at any moment). Once its claim counts it plays, and it
// keeps playing after the other engine is gone.
TEST(OwnTableClaim, RenderPlaysOnlyOnceItsOwnClaimCounts)
{
    RenderFixture other;
    ASSERT_TRUE(ZalCore::wavesReady());

    auto late = std::make_unique<ZalCore>();
    late->initialise();
    late->prepare(44100.0);
    late->resetVoice();
    late->beginAudioBlock();
    late->handleMidiMessage(0xB0, 2, 127, 0);
    late->handleMidiMessage(0x90, 60, 100, 0);
    EXPECT_EQ(peakOfBlocks(*late, 8), 0.0f);

    late->initWaveTables();
    EXPECT_GT(peakOfBlocks(*late, 8), 1.0e-3f);

    other.engine.reset();
    EXPECT_GT(peakOfBlocks(*late, 8), 1.0e-3f);
}
