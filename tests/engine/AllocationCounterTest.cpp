#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <shared_mutex>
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

// Guards against the C allocator escaping the count: a malloc in a library
// on the audio path would pass an "allocates nothing" check that only sees new.
TEST(AllocationCounter, CountsTheCAllocator)
{
    if (!AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build keeps its own allocator";
    static void* volatile block;
    AllocationCounter::Scope scope;
    block = std::malloc(16);
    block = std::realloc(block, 4096);
    std::free(block);
    block = std::calloc(4, 8);
    std::free(block);
    void* aligned = nullptr;
    EXPECT_EQ(posix_memalign(&aligned, 64, 100), 0);
    block = aligned;
    std::free(block);
    block = std::aligned_alloc(64, 128);
    std::free(block);
    block = memalign(32, 10);
    std::free(block);
    std::free(nullptr);
    const auto allocations = scope.allocations();
    const auto deallocations = scope.deallocations();
    EXPECT_EQ(allocations, 6u);
    EXPECT_EQ(deallocations, 5u);
}

// Guards against the lock count missing a kind of lock, which the "takes no
// lock" checks of the audio path rely on.
TEST(AllocationCounter, CountsLocks)
{
    if (!AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build keeps its own interceptors";
    static std::mutex mutex;
    static std::shared_mutex shared;
    static pthread_spinlock_t spin;
    pthread_spin_init(&spin, PTHREAD_PROCESS_PRIVATE);
    AllocationCounter::Scope scope;
    {
        std::lock_guard<std::mutex> lock(mutex);
    }
    if (mutex.try_lock())
        mutex.unlock();
    {
        std::shared_lock<std::shared_mutex> lock(shared);
    }
    {
        std::unique_lock<std::shared_mutex> lock(shared);
    }
    pthread_spin_lock(&spin);
    pthread_spin_unlock(&spin);
    const auto locks = scope.locks();
    EXPECT_EQ(locks, 5u);
}
