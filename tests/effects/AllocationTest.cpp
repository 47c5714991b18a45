#include "EffectHarness.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

// Guards the audio thread's rule: processing, setting parameters and the
// forced bypass allocate nothing and take no lock once the effects are
// prepared; the reverb's combs both eight and four to a vector.
TEST (EffectAllocation, ProcessAndSettersAllocateNothing)
{
    if (! AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer allocator";

    std::vector<std::unique_ptr<KdfxCore>> chain;
    for (const char* kind : { "phaser", "chorus", "delay", "delay", "reverb" })
        chain.push_back (makePrepared (kind, 48000.0));

    auto input = Stereo::noise (4096, 8, 0.5f);
    float* channels[2] = { input.left.data(), input.right.data() };

    const bool wideAvailable = ReverbTank::wideCombs;
    AllocationCounter::Scope scope;
    for (int block = 0; block < 80; ++block)
    {
        ReverbTank::wideCombs = wideAvailable && block < 40;
        const int n = block % 3 == 0 ? 4096 : 37 + block;
        for (auto& effect : chain)
        {
            for (int i = 0; i < effect->getNumParameters(); ++i)
            {
                const auto* row = effect->getParameterInfo (i);
                effect->setParameter (i, block % 2 ? row->maximum : row->minimum);
            }
            effect->setBypassForced (block % 5 == 0);
            effect->process (channels, channels, n);
        }
    }
    ReverbTank::wideCombs = wideAvailable;
    EXPECT_EQ (scope.allocations(), 0u);
    EXPECT_EQ (scope.deallocations(), 0u);
    EXPECT_EQ (scope.locks(), 0u);
}

// Guards a host's activation: at the usual rates the delay lines are the ones
// taken when the effect was made, so activating (often with the host's audio
// stopped for it) only clears memory that is already there, and a second
// activation at the same rate takes none either.
TEST (EffectAllocation, ActivationAtTheUsualRatesTakesNoNewMemory)
{
    if (! AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer allocator";

    for (const char* kind : { "phaser", "chorus", "delay", "reverb" })
    {
        SCOPED_TRACE (kind);
        auto effect = makePrepared (kind, 96000.0);
        for (const double rate : { 44100.0, 48000.0 })
        {
            auto fresh = makeEffect (kind); // made, not yet prepared
            AllocationCounter::Scope scope;
            fresh->prepare (rate);
            fresh->reset();
            EXPECT_EQ (scope.allocations(), 0u) << rate;
        }
        effect->prepare (96000.0);
        AllocationCounter::Scope again;
        effect->prepare (96000.0);
        EXPECT_EQ (again.allocations(), 0u);
    }
}
