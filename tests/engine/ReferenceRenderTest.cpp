#include "RenderFixture.h"
#include "engine/ReferenceRenderFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::File referenceFile()
{
    const char* source = std::getenv("ZAL_SOURCE_DIR");
    return juce::File(source != nullptr ? source : ".").getChildFile("tests/engine/data/ReferenceRenders.bin.gz");
}

// Block sizes from one sample to more than a whole render, and an uneven
// sequence of them.
const std::vector<std::vector<int>> cuts { { 1 }, { 37 }, { 64 }, { 441 }, { 4096 }, { 1 << 20 },
                                           { 1, 17, 256, 100, 33, 4096, 7, 441, 64, 1000, 2, 63, 65 } };

// Renders the case (its performance extended as renderCase takes it) at
// every cut, expecting the bits of its own blocks; returns that render.
OfflineRender::Result expectSameBitsAtEveryCut(const ReferenceRenders::Case& c, const std::string& moreEvents = {},
                                               double seconds = 0.0)
{
    const OfflineRender::Result expected = ReferenceRenders::renderCase(c, {}, moreEvents, seconds);
    for (const auto& blockSizes : cuts)
    {
        const OfflineRender::Result actual = ReferenceRenders::renderCase(c, blockSizes, moreEvents, seconds);
        EXPECT_TRUE(actual.left == expected.left && actual.right == expected.right)
            << c.name << " (" << c.rate << " Hz): blocks of " << blockSizes[0]
            << (blockSizes.size() > 1 ? ", ... (uneven)" : "") << " against " << c.blockSize;
    }
    return expected;
}
}

// The reference cases, the shared tables built at their rate, and the step
// through the cases: a sanitizer tree takes a spread of them, at every cut.
class ReferenceRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ReferenceRenders::read(referenceFile(), cases)) << referenceFile().getFullPathName();
        ASSERT_TRUE(ZalCore::wavesReady());
    }

    std::vector<ReferenceRenders::Case> cases;
    RenderFixture fx { 44100.0 };
    const size_t step = static_cast<size_t>(zalTestSlowdown);
};

// Guards the sound itself: any change to an oscillator, filter, envelope,
// modulation or output formula (or to the order of their arithmetic beyond
// rounding) moves some sample of the factory sounds or of the random
// programs by more than -80 dB of that render's peak. The reference comes
// from tools/reference_renders; regenerate it only for a wanted change of sound.
TEST_F(ReferenceRender, MatchesReferenceWithin80Decibels)
{
    ASSERT_GE(cases.size(), 40u);
    ASSERT_EQ(WaveTableSet::readyTables()->buildRate(), 44100.0); // the tables the reference was made with

    int failures = 0;
    double worstOverall = 0.0; // relative to the peak
    for (size_t i = 0; i < cases.size(); i += step)
    {
        const ReferenceRenders::Case& c = cases[i];
        const OfflineRender::Result r = ReferenceRenders::renderCase(c);
        ASSERT_EQ(r.left.size(), static_cast<size_t>(std::llround(c.seconds * c.rate))) << c.name;
        const float allowed = c.peak * 1.0e-4f; // -80 dB of the peak
        double worst = 0.0;
        size_t worstFrame = 0;
        for (size_t k = 0; 2 * k + 1 < c.frames.size(); ++k)
        {
            const size_t n = k * static_cast<size_t>(c.stride);
            ASSERT_LT(n, r.left.size()) << c.name;
            for (int side = 0; side < 2; ++side)
            {
                const float actual = side == 0 ? r.left[n] : r.right[n];
                const double error = std::fabs(static_cast<double>(actual)
                                               - ReferenceRenders::restore(c.frames[2 * k + static_cast<size_t>(side)], c.peak));
                if (!(error <= worst) || !std::isfinite(actual))
                {
                    worst = std::isfinite(error) ? error : 1.0e30;
                    worstFrame = n;
                }
            }
        }
        worstOverall = std::max(worstOverall, worst / c.peak);
        if (!(worst <= allowed))
        {
            ++failures;
            ADD_FAILURE() << c.name << " (" << c.rate << " Hz, blocks of " << c.blockSize << "): frame " << worstFrame
                          << " off by " << 20.0 * std::log10(worst / c.peak) << " dB of the peak";
        }
    }
    EXPECT_EQ(failures, 0);
    // Rounding of the stored values alone reaches about -96 dB.
    std::printf("largest difference: %.1f dB of the peak\n", worstOverall > 0.0 ? 20.0 * std::log10(worstOverall) : -999.0);
}

// Guards against sound that depends on where the host cuts its blocks: a
// note that starts at its block or its chunk instead of its sample, events
// applied early, the keep-alive or a ramp's end decided at a block's end.
// Every reference case, rendered in blocks of other sizes (from one sample
// to more than the whole render) and in an uneven sequence, gives the same
// bits as in its own.
TEST_F(ReferenceRender, SameBitsAtAnyBlockSize)
{
    for (size_t i = 0; i < cases.size(); i += step)
    {
        const ReferenceRenders::Case& c = cases[i];
        ASSERT_GT(ReferenceRenders::peakOf(expectSameBitsAtEveryCut(c)), 0.0f) << c.name;
    }
}

// Guards against a keep-alive decided on a grid that moves with the blocks
// (anchored at each block's start): the voice would come to rest at another
// sample, its output cut there and its oscillators stopped at another
// phase, so a note after the rest would wake another sound. Each reference
// case whose voice comes to rest after its notes (most do) is woken by a
// note at an odd sample: at every block size the same bits as in the case's
// own blocks.
TEST_F(ReferenceRender, SameBitsAtAnyBlockSizeThroughARestAndAWake)
{
    size_t rested = 0, tried = 0;
    for (size_t i = 0; i < cases.size(); i += step, ++tried)
    {
        const ReferenceRenders::Case& c = cases[i];
        const double wake = c.seconds + 1.5 + 37.0 / c.rate;
        const std::string wakeNote = "cc " + std::to_string(wake) + " 2 100\non " + std::to_string(wake) + " 64 100\n";
        const double seconds = wake + 0.2;

        // Only a case whose voice has come to rest before the note tests the wake.
        std::vector<OfflineRender::Event> before;
        std::string error;
        ASSERT_TRUE(OfflineRender::parseEvents(c.events, before, error)) << c.name << ": " << error;
        const auto engine = ReferenceRenders::caseEngine(c);
        OfflineRender::render(*engine, before, c.rate, wake - 0.01, c.blockSize);
        if (engine->dspState->tailSamplesLeft != 0)
            continue;

        const OfflineRender::Result expected = expectSameBitsAtEveryCut(c, wakeNote, seconds);
        ASSERT_GT(expected.left.size(), static_cast<size_t>(wake * c.rate)) << c.name;
        const auto woken = std::find_if(expected.left.begin() + static_cast<std::ptrdiff_t>(wake * c.rate),
                                        expected.left.end(), [](float x) { return x != 0.0f; });
        if (woken != expected.left.end())
            ++rested;
    }
    // Programs with releases longer than the silence do not rest; most do.
    EXPECT_GE(2 * rested, tried);
    std::printf("%zu of %zu cases rested and sounded again after the wake\n", rested, tried);
}
