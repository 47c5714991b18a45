#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Guards against an effect whose LFO or smoothed settings keep what a
// silent lead-in left (an export's pre-roll rolls silently into the song):
// restarted that far before the song's position and fed silence up to it,
// each effect plays the song as if restarted right there. The song starts
// on its first sample, 45 samples into a cell of the effects' grid.
TEST (EffectSongPosition, ASilentLeadInChangesNoBitOfTheSong)
{
    constexpr int64_t songSample = 64 * 1929 + 45;
    const std::vector<std::pair<std::string, std::vector<std::pair<int, float>>>> settings {
        { "phaser", { { 1, 3.3f }, { 2, 0.7f }, { 3, -6.7f }, { 4, 4.1f }, { 5, 3.7f } } },
        { "chorus", { { 1, 0.9f }, { 2, 6.7f }, { 3, 7.3f } } },
        { "delay", { { 1, 0.013f }, { 2, 6.6f }, { 5, 4.4f } } },
        { "reverb", { { 1, 6.1f }, { 4, 3.7f } } },
    };
    const auto song = Stereo::noise (6000, 7, 0.5f);
    const auto makeSet = [&] (const std::string& kind, const std::vector<std::pair<int, float>>& values)
    {
        auto effect = makePrepared (kind);
        effect->setParameter (0, 0.0f);
        for (auto [row, value] : values)
            effect->setParameter (row, value);
        silence (*effect, 512); // the settings in place
        return effect;
    };

    for (const auto& [kind, values] : settings)
    {
        auto there = makeSet (kind, values);
        there->restartAtSongPosition (songSample);
        const auto expected = run (*there, song);

        for (int leadIn : { 1, 100, 768, 5000 })
        {
            auto before = makeSet (kind, values);
            before->restartAtSongPosition (songSample - leadIn);
            silence (*before, leadIn);
            const auto actual = run (*before, song);
            EXPECT_TRUE (actual.left == expected.left && actual.right == expected.right)
                << kind << " after a lead-in of " << leadIn << " samples";
        }
    }
}

// Guards against an LFO placed by the song position while sound passes (a
// step in the sweep; with the rate changed meanwhile, a jump): after a start
// at a song position, with the input sounding throughout and the LFO's rate
// changed half-way, the output with the transport rolling on is the output
// of one whose transport stopped right after the start.
TEST (EffectSongPosition, FollowingTheSongChangesNothingWhileSoundPasses)
{
    const auto song = Stereo::noise (8000, 11, 0.5f);
    for (const std::string kind : { "phaser", "chorus" })
    {
        const auto play = [&] (bool rollOn)
        {
            auto effect = makePrepared (kind);
            effect->setParameter (0, 0.0f);
            effect->restartAtSongPosition (64 * 1929 + 45);
            if (! rollOn)
                effect->leaveSongPosition();
            const auto first = run (*effect, slice (song, 0, 4000));
            effect->setParameter (kind == "phaser" ? 2 : 1, 3.1f); // Speed, Rate
            const auto second = run (*effect, slice (song, 4000, 8000));
            Stereo all = first;
            all.left.insert (all.left.end(), second.left.begin(), second.left.end());
            all.right.insert (all.right.end(), second.right.begin(), second.right.end());
            return all;
        };
        const auto stopped = play (false);
        const auto rolling = play (true);
        EXPECT_TRUE (rolling.left == stopped.left && rolling.right == stopped.right) << kind;
    }
}
