#include "EffectHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

// Guards the effects' sound against any change in their arithmetic, however
// small: a rewrite for speed must give the same output bit for bit. Each case
// drives the effect through uneven block sizes, parameter changes at offsets
// inside blocks, bypass switches, a forced bypass and separate output buffers,
// and hashes every output sample's bits.
namespace
{
    struct Digest
    {
        uint64_t value = 1469598103934665603ull;

        void add (float x)
        {
            uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                value ^= (bits >> (8 * b)) & 0xffu;
                value *= 1099511628211ull;
            }
        }
    };

    // A value along the row's range, moving with the block number.
    float sweep (const ParameterInfo& row, int block, int index)
    {
        const double position = 0.5 + 0.5 * std::sin (block * 0.37 + index * 1.3);
        return row.minimum + (float) position * (row.maximum - row.minimum);
    }

    uint64_t renderDigest (std::vector<KdfxCore*> chain, double rate)
    {
        for (auto* effect : chain)
        {
            if (auto* delay = dynamic_cast<ZalDelay*> (effect))
            {
                delay->setParameter (1, 0.013f, 0); // a short time, so echoes come back within the render
                delay->setParameter (2, 8.0f, 0);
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
        Digest digest;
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
                for (int p = 1; p < effect->getNumParameters(); ++p)
                    if ((block + p) % 3 != 0)
                        effect->setParameter (p, sweep (*effect->getParameterInfo (p), block, p), (block * 7 + p * 13) % n);
                if (block % 17 == 5)
                    effect->setParameter (0, 1.0f, n / 2);
                if (block % 17 == 9)
                    effect->setParameter (0, 0.0f, 0);
                effect->setBypassForced (block % 23 == 20);

                float* channels[2] = { left.data(), right.data() };
                float* separate[2] = { outLeft.data(), outRight.data() };
                const bool inPlace = block % 4 != 3;
                effect->process (channels, inPlace ? channels : separate, n);
                if (! inPlace)
                {
                    std::copy_n (outLeft.begin(), n, left.begin());
                    std::copy_n (outRight.begin(), n, right.begin());
                }
            }

            for (int i = 0; i < n; ++i)
            {
                digest.add (left[(size_t) i]);
                digest.add (right[(size_t) i]);
            }
        }
        return digest.value;
    }

    struct Case
    {
        const char* kinds;
        double rate;
        uint64_t expected;
    };

    std::string hex (uint64_t v)
    {
        std::ostringstream s;
        s << "0x" << std::hex << v << "ull";
        return s.str();
    }
}

TEST (EffectOutputDigest, EveryEffectAndTheChainSoundBitForBitAsBefore)
{
    const Case cases[] = {
        { "phaser", 44100.0, 0xa0fce45373717b67ull },
        { "phaser", 48000.0, 0x53e556bf8ae62f30ull },
        { "phaser", 96000.0, 0x1afdfb2a71344c5aull },
        { "phaser", 192000.0, 0xbbc37ed296f891b7ull },
        { "chorus", 44100.0, 0x30649a792b44effeull },
        { "chorus", 48000.0, 0x30b277e411df78acull },
        { "chorus", 96000.0, 0x6b45aef4ec44db7eull },
        { "chorus", 192000.0, 0xcf5e67ad9b3a9014ull },
        { "delay", 44100.0, 0x508ca764a17691baull },
        { "delay", 48000.0, 0xde11343c7be7696aull },
        { "delay", 96000.0, 0x6ae55a855ea72a7dull },
        { "delay", 192000.0, 0xc6b6d5c99a919379ull },
        { "reverb", 44100.0, 0xfafef3d4450928cfull },
        { "reverb", 48000.0, 0x251a84b3eeeb1026ull },
        { "reverb", 96000.0, 0xac84419ee3597b33ull },
        { "reverb", 192000.0, 0x280fe85f88e258d8ull },
        { "chain", 44100.0, 0xcadec5d4d921abf4ull },
        { "chain", 48000.0, 0x7a3eec92b313cc4eull },
        { "chain", 96000.0, 0xf25fb0955de6ecfaull },
        { "chain", 192000.0, 0xbe0ce89eb880516bull },
    };

    for (const auto& c : cases)
    {
        std::vector<std::unique_ptr<KdfxCore>> owned;
        if (std::string (c.kinds) == "chain")
            for (const char* kind : { "phaser", "chorus", "delay", "delay", "reverb" })
                owned.push_back (makeEffect (kind));
        else
            owned.push_back (makeEffect (c.kinds));

        std::vector<KdfxCore*> chain;
        for (auto& e : owned)
            chain.push_back (e.get());

        const auto actual = renderDigest (chain, c.rate);
        EXPECT_EQ (actual, c.expected) << c.kinds << " at " << c.rate << " Hz: " << hex (actual);
    }
}
