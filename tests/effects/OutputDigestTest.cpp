/*
 * Renders each effect, and a chain of five, through the scenario at four sample rates and compares
 * a 64-bit hash of the output with a stored value. Left and right samples enter the hash in turn,
 * in playing order, so swapped channels or a shift in time show up as well as a change of level.
 * Each case builds new effects, so no state passes from one to the next.
 */
#include "EffectScenario.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

// Guards the effects' sound against any change in their arithmetic, however
// small: a rewrite for speed must give the same output bit for bit. Each case
// hashes every output sample's bits through the scenario's render.
namespace
{
    struct Digest
    {
        uint64_t value = 1469598103934665603ull;

        void add (float x)
        {
            uint32_t bits;
            // Hashing the bit pattern tells apart values that compare equal, such as 0.0f and
            // -0.0f.
            std::memcpy (&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                // Shifting takes the lowest byte first whatever the machine's byte order: 1.0f,
                // with bits 0x3f800000, feeds 00, 00, 80, 3f. The multiplication after each byte
                // makes the hash depend on their order; it wraps modulo 2^64, which is defined for
                // unsigned types.
                value ^= (bits >> (8 * b)) & 0xffu;
                value *= 1099511628211ull;
            }
        }
    };

    uint64_t renderDigest (const std::vector<KdfxCore*>& chain, double rate)
    {
        Digest digest;
        scenario::render (chain, rate, [&] (const float* left, const float* right, int n) {
            for (int i = 0; i < n; ++i)
            {
                digest.add (left[i]);
                digest.add (right[i]);
            }
        });
        return digest.value;
    }

    struct DigestCase
    {
        const char* kinds;
        double rate;
        uint64_t expected;
    };

    // Writes a hash in the form of the table's entries, so a failure message can be compared with
    // them directly.
    std::string hex (uint64_t v)
    {
        std::ostringstream s;
        s << "0x" << std::hex << v << "ull";
        return s.str();
    }
}

TEST (EffectOutputDigest, EveryEffectAndTheChainSoundBitForBitAsBefore)
{
    const DigestCase cases[] = {
        { "phaser", 44100.0, 0x1c4af5f2a06514c5ull },
        { "phaser", 48000.0, 0x4b68a49ff3c0a86aull },
        { "phaser", 96000.0, 0xa158a471936d8e88ull },
        { "phaser", 192000.0, 0x5eadf2638e00c9cbull },
        { "chorus", 44100.0, 0x30649a792b44effeull },
        { "chorus", 48000.0, 0x30b277e411df78acull },
        { "chorus", 96000.0, 0x6b45aef4ec44db7eull },
        { "chorus", 192000.0, 0xcf5e67ad9b3a9014ull },
        { "delay", 44100.0, 0x370b48ebaa7c8d31ull },
        { "delay", 48000.0, 0x5985fe63a6e6f960ull },
        { "delay", 96000.0, 0x9a9845761e4978fcull },
        { "delay", 192000.0, 0x53e6d0957686d9dbull },
        { "reverb", 44100.0, 0xa6e6ca71a2a0e300ull },
        { "reverb", 48000.0, 0x4aca8d18aad2d451ull },
        { "reverb", 96000.0, 0xdf68c4618e2bc2daull },
        { "reverb", 192000.0, 0x868822dc9e9446c9ull },
        { "chain", 44100.0, 0xbcc2d95833c59183ull },
        { "chain", 48000.0, 0x5f9e0063c3d35e35ull },
        { "chain", 96000.0, 0x8787b05d9184d0bcull },
        { "chain", 192000.0, 0xa821747dda375afcull },
    };

    for (const auto& c : cases)
    {
        std::vector<std::unique_ptr<KdfxCore>> owned;
        if (std::string (c.kinds) == "chain")
            for (const char* kind : { "phaser", "chorus", "delay", "delay", "reverb" })
                owned.push_back (makeEffect (kind));
        else
            owned.push_back (makeEffect (c.kinds));

        // The render works on plain pointers, while owned keeps the effects alive until it
        // returns. The chain's two delays are separate objects.
        std::vector<KdfxCore*> chain;
        for (auto& e : owned)
            chain.push_back (e.get());

        const auto actual = renderDigest (chain, c.rate);
        // A mismatch does not stop the loop, so one run reports every case that differs.
        EXPECT_EQ (actual, c.expected) << c.kinds << " at " << c.rate << " Hz: " << hex (actual);
    }
}
