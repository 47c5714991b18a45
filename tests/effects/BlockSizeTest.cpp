#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// A host cuts the song into blocks of its own choosing; the effects must
// sound the same whatever the cuts: the same input and the same settings at
// the same song samples give the same bits.
namespace block_sizes
{
constexpr double rate = 44100.0;
constexpr int songLength = 4096 * 12;

// One setting at a song sample: a row of one effect of the chain, or
// (row -1) the processor's forced bypass of it.
struct Change
{
    int at;
    int effect;
    int row;
    float value;
};

struct Song
{
    std::vector<std::string> kinds;
    Stereo input;
    std::vector<Change> changes; // in song order
};

std::unique_ptr<KdfxCore> makeEffectOn (const std::string& kind)
{
    auto effect = makeEffect (kind);
    effect->setParameter (0, 0.0f);
    if (kind == "delay")
    {
        effect->setParameter (1, 0.011f); // echoes come back within the song
        effect->setParameter (2, 7.0f);
    }
    return effect;
}

// A value along the row's range for the n-th change (the delay's Time kept
// short enough for its echoes to be heard within the song).
float valueFor (const std::string& kind, const ParameterInfo& row, int index, int n)
{
    const double position = 0.5 + 0.5 * std::sin (n * 1.7 + index * 0.9);
    if (kind == "delay" && index == 1)
        return 0.004f + (float) position * 0.25f;
    return row.minimum + (float) position * (row.maximum - row.minimum);
}

// Every effect on; from the second 4096 samples on, every row of every effect
// changes at each multiple of 4096 (a block start at every tested size but
// 100 and 441, whose renders end a block there), Bypass goes on and off
// again and the processor forces a bypass for a while. The input falls
// silent for the last quarter, where tails and denormals show.
Song songFor (const std::vector<std::string>& kinds)
{
    Song song { kinds, Stereo::noise (songLength, 5, 0.3f), {} };
    for (int i = 0; i < songLength; ++i)
    {
        const float tone = 0.3f * (float) std::sin (i * 0.023);
        song.input.left[(size_t) i] = i < songLength * 3 / 4 ? song.input.left[(size_t) i] + tone : 0.0f;
        song.input.right[(size_t) i] = i < songLength * 3 / 4 ? song.input.right[(size_t) i] - tone : 0.0f;
    }

    for (int n = 1; n < 11; ++n)
        for (int e = 0; e < (int) kinds.size(); ++e)
        {
            const int at = 4096 * (n + 1);
            auto effect = makeEffect (kinds[(size_t) e]);
            for (int row = 1; row < effect->getNumParameters(); ++row)
                song.changes.push_back ({ at, e, row, valueFor (kinds[(size_t) e], *effect->getParameterInfo (row), row, n + e) });
            if (n == 3 || n == 5)
                song.changes.push_back ({ at, e, 0, n == 3 ? 1.0f : 0.0f });
            if (n == 6 || n == 7)
                song.changes.push_back ({ at, e, -1, n == 6 ? 1.0f : 0.0f });
        }
    return song;
}

// The song rendered through fresh effects in blocks of the given sizes, in
// turn; a block also ends where a change is due, as a host's block ends
// where it sends a value.
Stereo render (const Song& song, const std::vector<int>& blockSizes)
{
    std::vector<std::unique_ptr<KdfxCore>> chain;
    for (const auto& kind : song.kinds)
    {
        chain.push_back (makeEffectOn (kind));
        chain.back()->prepare (rate);
        chain.back()->reset();
    }

    Stereo out = song.input;
    size_t next = 0;
    for (int position = 0, block = 0; position < songLength; ++block)
    {
        for (; next < song.changes.size() && song.changes[next].at == position; ++next)
        {
            const auto& c = song.changes[next];
            auto& effect = *chain[(size_t) c.effect];
            if (c.row < 0)
                effect.setBypassForced (c.value >= 0.5f);
            else
                effect.setParameter (c.row, c.value);
        }
        int n = std::min (blockSizes[(size_t) block % blockSizes.size()], songLength - position);
        if (next < song.changes.size())
            n = std::min (n, song.changes[next].at - position);

        float* channels[2] = { out.left.data() + position, out.right.data() + position };
        for (auto& effect : chain)
            effect->process (channels, channels, n);
        position += n;
    }
    return out;
}

// The first sample where two renders differ, -1 if none.
int firstDifference (const Stereo& a, const Stereo& b)
{
    for (int i = 0; i < a.size(); ++i)
        if (a.left[(size_t) i] != b.left[(size_t) i] || a.right[(size_t) i] != b.right[(size_t) i])
            return i;
    return -1;
}

const std::vector<int> unevenBlocks { 1, 37, 64, 255, 256, 257, 1000, 3, 128, 4096, 63, 65, 300, 17, 511, 2048, 99 };

const std::vector<std::vector<std::string>> setups {
    { "phaser" }, { "chorus" }, { "delay" }, { "reverb" }, { "phaser", "chorus", "delay", "delay", "reverb" },
};

std::string nameOf (const std::vector<std::string>& kinds) { return kinds.size() == 1 ? kinds[0] : "chain"; }

// Guards against sound that depends on where blocks begin: a setting played
// a block or a chunk later than its sample, a segment or chunk grid anchored
// at each block's start, state stepped once a block.
TEST (EffectBlockSizes, EveryBlockSizeGivesTheSameBits)
{
    for (const auto& kinds : setups)
    {
        SCOPED_TRACE (nameOf (kinds));
        const auto song = songFor (kinds);
        const auto reference = render (song, { 32 });
        ASSERT_GT (rms (reference.left, songLength * 3 / 4, songLength), 1.0e-4) << "the tails must sound";

        for (const int blockSize : { 64, 100, 128, 256, 441, 1024, 4096 })
            EXPECT_EQ (firstDifference (render (song, { blockSize }), reference), -1) << blockSize << " samples a block";
        EXPECT_EQ (firstDifference (render (song, unevenBlocks), reference), -1) << "uneven blocks";
    }
}

// Guards the same for a change that comes between two uneven blocks at an
// odd sample: it plays from that sample, as when that sample starts a block
// of 32.
TEST (EffectBlockSizes, AChangeBetweenUnevenBlocksPlaysFromItsSample)
{
    // The uneven sequence's first block start past the song's middle.
    int midway = 0;
    for (size_t b = 0; midway < songLength / 2; ++b)
        midway += unevenBlocks[b % unevenBlocks.size()];
    ASSERT_NE (midway % 32, 0);

    for (const auto& kinds : setups)
    {
        SCOPED_TRACE (nameOf (kinds));
        auto song = songFor (kinds);
        for (int e = 0; e < (int) kinds.size(); ++e)
        {
            const auto effect = makeEffect (kinds[(size_t) e]);
            const int row = effect->getNumParameters() - 1; // the wet share of every effect
            song.changes.push_back ({ midway, e, row, effect->getParameterInfo (row)->minimum + 1.0f });
        }
        std::stable_sort (song.changes.begin(), song.changes.end(), [] (const Change& a, const Change& b) { return a.at < b.at; });

        EXPECT_EQ (firstDifference (render (song, unevenBlocks), render (song, { 32 })), -1);
    }
}
} // namespace block_sizes
