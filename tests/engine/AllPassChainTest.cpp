#include "engine/AllPassChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
constexpr int entries = all_pass_chain::stages + 1;

struct Chain
{
    float entry[entries + 3]; // room after the last entry, which must stay untouched
};

bool sameBits(const Chain& a, const Chain& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The update as written plainly, one stage after the other.
void plainUpdate(Chain& chain, float x, float c)
{
    float oldPrevious = chain.entry[0];
    chain.entry[0] = x;
    for (int k = 1; k < entries; ++k)
    {
        const float oldCurrent = chain.entry[k];
        chain.entry[k] = oldPrevious - c * chain.entry[k - 1] + c * oldCurrent;
        oldPrevious = oldCurrent;
    }
}

template <int Count>
void sliced(AllPassChainUpdate& update)
{
    for (int first = 1; first < entries; first += Count)
        update.run<Count>(first);
}

template <int Count>
void sliced(AllPassChainBatch& batch)
{
    for (int first = 0; first < AllPassChainBatch::times; first += Count)
        batch.run<Count>(first);
}

Chain randomChain(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    Chain chain;
    for (float& e : chain.entry)
        e = value(random);
    return chain;
}

// Coefficients as the render makes them (1 - f^4 for f in 0..1), with both ends.
float randomCoefficient(std::mt19937& random, int i)
{
    if (i % 7 == 0)
        return i % 2 == 0 ? 1.0f : 0.0f;
    const float f = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    return 1.0f - f * f * f * f;
}
}

// Guards the single update's precomputed products and its slicing: any
// slice length the render uses (6, 12 or 24 stages a step) must leave the
// plain loop's bits, and nothing past the last entry.
TEST(AllPassChain, UpdateInSlicesMatchesThePlainLoop)
{
    std::mt19937 random(11);
    for (int i = 0; i < 300; ++i)
    {
        const Chain start = randomChain(random);
        const float x = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
        const float c = randomCoefficient(random, i);
        Chain expected = start;
        plainUpdate(expected, x, c);

        Chain six = start, twelve = start, whole = start;
        AllPassChainUpdate a(six.entry, x, c), b(twelve.entry, x, c), d(whole.entry, x, c);
        sliced<6>(a);
        sliced<12>(b);
        sliced<24>(d);
        EXPECT_TRUE(sameBits(six, expected)) << i;
        EXPECT_TRUE(sameBits(twelve, expected)) << i;
        EXPECT_TRUE(sameBits(whole, expected)) << i;
    }
}

// Guards the four-lane batch: lanes shifted the wrong way, an input entered
// in the wrong lane or at the wrong time, a stage read after it was already
// overwritten, or a coefficient taken from the wrong update all show as a
// difference from four plain updates in a row, in any slicing (7, 14 or 28
// times a step).
TEST(AllPassChain, BatchOfFourMatchesFourPlainUpdates)
{
    std::mt19937 random(12);
    for (int i = 0; i < 300; ++i)
    {
        const Chain start = randomChain(random);
        float x[4], c[4];
        for (int j = 0; j < 4; ++j)
        {
            x[j] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
            c[j] = randomCoefficient(random, i + j);
        }
        Chain expected = start;
        for (int j = 0; j < 4; ++j)
            plainUpdate(expected, x[j], c[j]);

        Chain seven = start, fourteen = start, whole = start;
        AllPassChainBatch a(seven.entry, x, c), b(fourteen.entry, x, c), d(whole.entry, x, c);
        sliced<7>(a);
        sliced<14>(b);
        sliced<28>(d);
        EXPECT_TRUE(sameBits(seven, expected)) << i;
        EXPECT_TRUE(sameBits(fourteen, expected)) << i;
        EXPECT_TRUE(sameBits(whole, expected)) << i;
    }
}
