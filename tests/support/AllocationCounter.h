#pragma once

#include <cstdint>

// Counts every global operator new of the process (all forms), every call of
// the C allocator (malloc, calloc, realloc, posix_memalign, aligned_alloc,
// memalign, valloc; free as a deallocation), and every lock taken (pthread
// mutex lock and trylock, read-write locks, spin locks), once a test binary
// links the zal_alloc_counter library. Use the scope to assert that a stretch
// of code allocated nothing:
//
//     AllocationCounter::Scope scope;
//     engine.render(...);
//     EXPECT_EQ(scope.allocations(), 0u);
//
// Counting is per thread, so other threads' allocations do not disturb it.
namespace AllocationCounter
{
uint64_t allocationsOnThisThread();
uint64_t deallocationsOnThisThread();
// Locks taken by this thread (std::mutex, juce::CriticalSection and
// std::shared_mutex included).
uint64_t locksOnThisThread();
// False in sanitizer builds, which keep their own allocator: skip checks there.
bool isCounting();
// Bytes this thread took from the allocator and has not given back (as
// malloc_usable_size counts them; a block freed on another thread is not
// subtracted), and the most it held at once since the last reset.
int64_t bytesHeldOnThisThread();
int64_t peakBytesOnThisThread();
void resetPeakBytesOnThisThread();

class Scope
{
public:
    Scope()
        : startNew(allocationsOnThisThread()), startDelete(deallocationsOnThisThread()), startLocks(locksOnThisThread())
    {
    }
    uint64_t allocations() const { return allocationsOnThisThread() - startNew; }
    uint64_t deallocations() const { return deallocationsOnThisThread() - startDelete; }
    uint64_t locks() const { return locksOnThisThread() - startLocks; }

private:
    uint64_t startNew;
    uint64_t startDelete;
    uint64_t startLocks;
};

// The most this thread held at once during the scope, over what it held
// when the scope began (scopes of this kind do not nest).
class PeakScope
{
public:
    PeakScope() : startHeld(bytesHeldOnThisThread()) { resetPeakBytesOnThisThread(); }
    int64_t peakBytes() const { return peakBytesOnThisThread() - startHeld; }

private:
    int64_t startHeld;
};
}
