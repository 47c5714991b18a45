#pragma once

#include <cstdint>

#include <emmintrin.h>

// Filter 3's chain of 24 all-pass stages: entry 0 holds the chain's input,
// entries 1 to 24 the stages. An update with input x and coefficient c makes
// entry 0 x and then entry k, in order, old[k-1] - c * new[k-1] + c * old[k].
// Both classes below run updates in slices of constant length, so that a
// caller can spread them over work they do not depend on; both leave the
// same bits as the plain loop.
namespace all_pass_chain
{
constexpr int stages = 24;
}

// One update. The old entries and their products with c are taken before any
// entry is replaced, four at a time (each lane does the multiply a scalar
// would), so each stage is left with its one dependent multiply and two adds.
class AllPassChainUpdate
{
public:
    // Slices of run() must cover stages 1 to 24 in order.
    AllPassChainUpdate(float* chain, float input, float coefficient) : state(chain), c(coefficient), previous(input)
    {
        const __m128 c4 = _mm_set1_ps(c);
        for (int k = 0; k < all_pass_chain::stages; k += 4)
        {
            _mm_store_ps(old + k, _mm_loadu_ps(state + k));
            _mm_store_ps(scaled + k, _mm_mul_ps(c4, _mm_loadu_ps(state + k + 1)));
        }
        state[0] = previous;
        // Each stage reads its two copies as memory operands. Left to
        // itself the compiler keeps them in vector registers and pulls each
        // lane out with a shuffle, which costs more than the load it saves;
        // hiding where the pointers lead makes it load them.
        oldEntry = old;
        scaledEntry = scaled;
#if defined(__GNUC__)
        asm("" : "+r"(oldEntry), "+r"(scaledEntry));
#endif
    }

    // Stages first to first + Count - 1.
    template <int Count>
    void run(int first)
    {
#pragma GCC unroll 24
        for (int k = first; k < first + Count; ++k)
        {
            previous = oldEntry[k - 1] - c * previous + scaledEntry[k - 1];
            state[k] = previous;
        }
    }

private:
    float* const state;
    const float c;
    float previous; // the latest stage's new value
    alignas(16) float old[all_pass_chain::stages], scaled[all_pass_chain::stages]; // entries 0..23; c times 1..24
    const float* oldEntry;
    const float* scaledEntry;
};

// Four updates in a row, update j in lane j. At time t lane j works out
// update j's stage t - j from its own previous stage (lane j at t - 1) and
// update j - 1's stages t - j - 1 and t - j (lane j - 1 at t - 2 and t - 1),
// the first update reading the chain as it stands. So the four updates take
// 28 dependent steps instead of 96, and only the last one's stages are
// stored. Lanes outside their update's stages compute values nobody keeps.
class AllPassChainBatch
{
public:
    static constexpr int times = all_pass_chain::stages + 4;

    // Slices of run() must cover times 0 to 27 in order. The four inputs and
    // coefficients are read one by one: they were stored so, the latest just
    // before, and one wide load would wait for those stores to leave the
    // store queue.
    AllPassChainBatch(float* chain, const float input[4], const float coefficient[4])
        : state(chain), x(_mm_setr_ps(input[0], input[1], input[2], input[3])),
          c(_mm_setr_ps(coefficient[0], coefficient[1], coefficient[2], coefficient[3]))
    {
    }

    // Times first to first + Count - 1.
    template <int Count>
    void run(int first)
    {
#pragma GCC unroll 28
        for (int t = first; t < first + Count; ++t)
        {
            // Entries up to t - 4 are already the last update's; t is not.
            const __m128 entry = t <= all_pass_chain::stages ? _mm_load_ss(state + t) : _mm_setzero_ps();
            const __m128 older = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(latest), 4)), entry);
            __m128 next = _mm_add_ps(_mm_sub_ps(olderBefore, _mm_mul_ps(c, latest)), _mm_mul_ps(c, older));
            if (t < 4)
            {
                // Update t starts here: its entry 0 is its input.
                const __m128 lane = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(laneMasks[t])));
                next = _mm_or_ps(_mm_and_ps(lane, x), _mm_andnot_ps(lane, next));
            }
            else
            {
                _mm_store_ss(state + t - 3, _mm_shuffle_ps(next, next, _MM_SHUFFLE(3, 3, 3, 3)));
            }
            olderBefore = older;
            latest = next;
        }
        if (first + Count == times)
            _mm_store_ss(state, _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3)));
    }

private:
    alignas(16) static constexpr int32_t laneMasks[4][4] = { { -1, 0, 0, 0 }, { 0, -1, 0, 0 }, { 0, 0, -1, 0 }, { 0, 0, 0, -1 } };

    float* const state;
    const __m128 x, c;
    __m128 latest = _mm_setzero_ps();      // lane j: update j's latest stage
    __m128 olderBefore = _mm_setzero_ps(); // lane j: the stage before the one update j - 1 gives now
};
