#pragma once

#include "EffectHarness.h"

#include <algorithm>
#include <functional>
#include <vector>

// A render that works an effect (or a chain) hard: uneven block sizes, each
// effect's block cut further where its parameter changes play, bypass
// switches, a forced bypass, separate output buffers and a stretch of
// silence. Each block's output goes to take().
namespace scenario
{
    // A value along the row's range, moving with the block number.
    inline float sweep (const ParameterInfo& row, int block, int index)
    {
        const double position = 0.5 + 0.5 * std::sin (block * 0.37 + index * 1.3);
        return row.minimum + (float) position * (row.maximum - row.minimum);
    }

    inline void render (const std::vector<KdfxCore*>& chain, double rate,
                        const std::function<void (const float* left, const float* right, int n)>& take)
    {
        for (auto* effect : chain)
        {
            if (auto* delay = dynamic_cast<ZalDelay*> (effect))
            {
                delay->setParameter (1, 0.013f); // a short time, so echoes come back within the render
                delay->setParameter (2, 8.0f);
            }
            effect->prepare (rate);
            effect->reset();
        }

        static constexpr int blockSizes[] = { 512, 1, 37, 64, 255, 256, 257, 1000, 3, 128, 4096, 63, 65, 300 };
        auto input = Stereo::noise (4096, 11, 0.6f);
        for (int i = 0; i < input.size(); ++i)
        {
            const float tone = 0.4f * (float) std::sin (i * 0.031);
            input.left[(size_t) i] += tone;
            input.right[(size_t) i] -= tone;
        }

        std::vector<float> left (4096), right (4096), outLeft (4096), outRight (4096);
        int position = 0;

        for (int block = 0; block < 96; ++block)
        {
            const int n = blockSizes[block % (int) std::size (blockSizes)];
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = input.left[(size_t) ((position + i) % input.size())];
                right[(size_t) i] = input.right[(size_t) ((position + i) % input.size())];
            }
            // A stretch of silence lets tails and denormal guards show.
            if (block >= 60 && block < 70)
                std::fill (left.begin(), left.end(), 0.0f), std::fill (right.begin(), right.end(), 0.0f);
            position += n;

            for (auto* effect : chain)
            {
                // This block's changes, in the order made (rows from 1 up,
                // then Bypass), each with the sample it plays from: the
                // 64-sample step at or before its place in the block, and
                // never before the change made before it.
                struct Change
                {
                    int at, row;
                    float value;
                };
                std::vector<Change> changes;
                int latest = 0;
                const auto change = [&] (int row, float value, int place) {
                    latest = std::max (latest, place);
                    changes.push_back ({ latest / 64 * 64, row, value });
                };
                for (int p = 1; p < effect->getNumParameters(); ++p)
                    if ((block + p) % 3 != 0)
                        change (p, sweep (*effect->getParameterInfo (p), block, p), (block * 7 + p * 13) % n);
                if (block % 17 == 5)
                    change (0, 1.0f, n / 2);
                if (block % 17 == 9)
                    change (0, 0.0f, 0);
                effect->setBypassForced (block % 23 == 20);

                const bool inPlace = block % 4 != 3;
                int done = 0;
                const auto play = [&] (int to) {
                    if (to <= done)
                        return;
                    float* channels[2] = { left.data() + done, right.data() + done };
                    float* separate[2] = { outLeft.data() + done, outRight.data() + done };
                    effect->process (channels, inPlace ? channels : separate, to - done);
                    done = to;
                };
                for (const auto& c : changes)
                {
                    play (c.at);
                    effect->setParameter (c.row, c.value);
                }
                play (n);
                if (! inPlace)
                {
                    std::copy_n (outLeft.begin(), n, left.begin());
                    std::copy_n (outRight.begin(), n, right.begin());
                }
            }

            take (left.data(), right.data(), n);
        }
    }

}
