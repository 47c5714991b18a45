#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <new>
#include <vector>

// Guards against a form of operator new escaping the count, which would let
// an allocating audio path pass the "allocates nothing" checks.
TEST(AllocationCounter, CountsEveryFormOfNew)
{
    if (!AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build keeps its own allocator";
    struct alignas(64) Wide { char bytes[64]; };
    // Pass each block through a volatile pointer so the compiler cannot
    // elide the new/delete pair.
    static int* volatile ints;
    static Wide* volatile wides;
    AllocationCounter::Scope scope;
    ints = new int(1);
    delete ints;
    ints = new int[4];
    delete[] ints;
    ints = new (std::nothrow) int(2);
    delete ints;
    wides = new Wide;
    delete wides;
    wides = new Wide[2];
    delete[] wides;
    std::vector<int> v(10);
    const auto allocations = scope.allocations();
    const auto deallocations = scope.deallocations();
    EXPECT_EQ(allocations, 6u);
    EXPECT_EQ(deallocations, 5u); // the vector still holds its block
}

// Guards against the scope reporting allocations made before it opened.
TEST(AllocationCounter, ScopeSeesOnlyItsOwnStretch)
{
    if (!AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build keeps its own allocator";
    auto before = std::make_unique<int>(3);
    AllocationCounter::Scope scope;
    int sum = 0;
    for (int i = 0; i < 100; ++i)
        sum += i;
    const auto allocations = scope.allocations();
    EXPECT_EQ(sum, 4950);
    EXPECT_EQ(allocations, 0u);
}

// Guards against the lock count missing std::mutex, which the "takes no
// lock" checks of the audio path rely on.
TEST(AllocationCounter, CountsMutexLocks)
{
    if (!AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build keeps its own interceptors";
    static std::mutex mutex;
    AllocationCounter::Scope scope;
    {
        std::lock_guard<std::mutex> lock(mutex);
    }
    const auto locks = scope.locks();
    EXPECT_EQ(locks, 1u);
}
