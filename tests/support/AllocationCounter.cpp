/*
 * Interposes the C allocator, operator new and delete, and pthread lock functions, tallying calls
 * in thread-local counters around glibc's own functions. Allocating paths pass the new block
 * through held, and freeing paths call givenBack while the block still exists, so bytesHeld
 * follows malloc_usable_size rather than the sizes asked for. The AllocationCounter functions only
 * read the calling thread's tallies, so a measurement is the difference between two readings. With
 * ZAL_COUNT_ALLOCATIONS at 0 the interposers are compiled out and the readings stay 0.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

// Replaces every form of the global operator new and delete, and the C
// allocator's entry points, with counting versions on top of glibc's own
// allocator (its __libc_ names, which need no lookup). Sanitizer builds keep their own allocator
// (interposing it would hide their checks), and count nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZAL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZAL_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZAL_COUNT_ALLOCATIONS
// Also reached when __has_feature exists but reports neither sanitizer, so this can't be an #else
// of the chain above.
#define ZAL_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Constant initialisers matter: a thread_local that needed construction could allocate on first
// use and re-enter malloc.
thread_local uint64_t newCount = 0;
thread_local uint64_t deleteCount = 0;
thread_local uint64_t lockCount = 0;
// Signed because the freeing thread is charged: releasing another thread's 64 usable bytes while
// holding 0 gives -64.
thread_local int64_t bytesHeld = 0;
thread_local int64_t peakBytes = 0;
}

namespace AllocationCounter
{
uint64_t allocationsOnThisThread() { return newCount; }
uint64_t deallocationsOnThisThread() { return deleteCount; }
uint64_t locksOnThisThread() { return lockCount; }
bool isCounting() { return ZAL_COUNT_ALLOCATIONS != 0; }
int64_t bytesHeldOnThisThread() { return bytesHeld; }
int64_t peakBytesOnThisThread() { return peakBytes; }
// Restarts from what is held now, not 0: with 4096 held, a further 1024 makes the peak 5120.
void resetPeakBytesOnThisThread() { peakBytes = bytesHeld; }
}

#if ZAL_COUNT_ALLOCATIONS
extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
}

namespace
{
// Returns p unchanged so it can wrap an allocator call; a null result passes through and adds no
// bytes.
void* held(void* p)
{
    if (p != nullptr)
    {
        bytesHeld += static_cast<int64_t>(malloc_usable_size(p));
        if (bytesHeld > peakBytes)
            peakBytes = bytesHeld;
    }
    return p;
}

// Must run before the block is freed, since malloc_usable_size needs a live block.
void givenBack(void* p)
{
    if (p != nullptr)
        bytesHeld -= static_cast<int64_t>(malloc_usable_size(p));
}

void* allocate(std::size_t size)
{
    ++newCount;
    // Calls __libc_malloc directly, because going through malloc below would count one new twice.
    if (void* p = held(__libc_malloc(size == 0 ? 1 : size)))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    ++newCount;
    auto align = static_cast<std::size_t>(alignment);
    // Raises small alignments to pointer size: 4 becomes 8 on a 64-bit build.
    if (align < sizeof(void*))
        align = sizeof(void*);
    if (void* p = held(__libc_memalign(align, size == 0 ? align : size)))
        return p;
    throw std::bad_alloc();
}

// A null pointer leaves deleteCount alone; otherwise the bytes come off before __libc_free takes
// the block.
void release(void* p)
{
    if (p == nullptr)
        return;
    ++deleteCount;
    givenBack(p);
    __libc_free(p);
}
}

// The C allocator: the same counts as operator new and delete.
extern "C" void* malloc(std::size_t size)
{
    ++newCount;
    return held(__libc_malloc(size));
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    ++newCount;
    return held(__libc_calloc(count, size));
}

extern "C" void* realloc(void* p, std::size_t size)
{
    ++newCount;
    // Read before the call, as p may no longer be valid afterwards.
    const auto before = p != nullptr ? static_cast<int64_t>(malloc_usable_size(p)) : 0;
    void* moved = __libc_realloc(p, size);
    // On failure with a nonzero size the old block is still live, so the totals stay. With size 0,
    // glibc frees a non-null p and returns null, so its bytes come off.
    if (moved != nullptr || size == 0)
    {
        // Subtracting first keeps the old and new blocks from both entering the peak: growing 24
        // usable bytes to 104 adds 80.
        bytesHeld -= before;
        held(moved);
    }
    return moved;
}

extern "C" void free(void* p)
{
    if (p != nullptr)
        ++deleteCount;
    givenBack(p);
    __libc_free(p);
}

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    ++newCount;
    // A power of two shares no bits with the number below it: 16 & 15 is 0, but 24 & 23 is 16 and
    // is refused. The call has been counted by then, and out is left untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = held(__libc_memalign(alignment, size));
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    ++newCount;
    return held(__libc_memalign(alignment, size));
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    ++newCount;
    return held(__libc_memalign(alignment, size));
}

extern "C" void* valloc(std::size_t size)
{
    ++newCount;
    return held(__libc_valloc(size));
}

extern "C" void* pvalloc(std::size_t size)
{
    ++newCount;
    return held(__libc_pvalloc(size));
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The exception must be caught here, since leaving a noexcept function would terminate the
    // program.
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned(size, a); } catch (...) { return nullptr; }
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size is ignored, as givenBack asks the allocator for the same figure that held added.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
#endif

#if ZAL_COUNT_ALLOCATIONS
// Counts locks, then forwards to the C library's own function. The lookup
// takes no guard (a guarded static could itself lock).
namespace
{
using LockFunction = int (*)(pthread_mutex_t*);

// RTLD_NEXT searches past this object, so the wrapper doesn't find itself and recurse. Each name
// needs its own cache, or one wrapper would forward to another's function.
LockFunction nextLock(const char* name, LockFunction& cache)
{
    if (cache == nullptr)
        cache = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name));
    return cache;
}

// Null before any constructor runs, so a lock taken during static initialisation still triggers
// the lookup.
LockFunction realLock = nullptr;
LockFunction realTryLock = nullptr;

using RwFunction = int (*)(pthread_rwlock_t*);
RwFunction nextRw(const char* name, RwFunction& cache)
{
    if (cache == nullptr)
        cache = reinterpret_cast<RwFunction>(dlsym(RTLD_NEXT, name));
    return cache;
}
RwFunction realReadLock = nullptr;
RwFunction realWriteLock = nullptr;
RwFunction realTryReadLock = nullptr;
RwFunction realTryWriteLock = nullptr;

using SpinFunction = int (*)(pthread_spinlock_t*);
SpinFunction realSpinLock = nullptr;
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    ++lockCount;
    return nextLock("pthread_mutex_lock", realLock)(mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    // Counts attempts: a trylock that returns EBUSY raises lockCount too.
    ++lockCount;
    return nextLock("pthread_mutex_trylock", realTryLock)(mutex);
}
extern "C" int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* until)
{
    ++lockCount;
    using TimedLock = int (*)(pthread_mutex_t*, const struct timespec*);
    // A constant initialiser needs no guard, so entering here takes no hidden lock.
    static TimedLock real = nullptr;
    if (real == nullptr)
        real = reinterpret_cast<TimedLock>(dlsym(RTLD_NEXT, "pthread_mutex_timedlock"));
    return real(mutex, until);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    ++lockCount;
    return nextRw("pthread_rwlock_rdlock", realReadLock)(lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    ++lockCount;
    return nextRw("pthread_rwlock_wrlock", realWriteLock)(lock);
}

extern "C" int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock)
{
    ++lockCount;
    return nextRw("pthread_rwlock_tryrdlock", realTryReadLock)(lock);
}

extern "C" int pthread_rwlock_trywrlock(pthread_rwlock_t* lock)
{
    ++lockCount;
    return nextRw("pthread_rwlock_trywrlock", realTryWriteLock)(lock);
}

extern "C" int pthread_spin_lock(pthread_spinlock_t* lock)
{
    ++lockCount;
    if (realSpinLock == nullptr)
        realSpinLock = reinterpret_cast<SpinFunction>(dlsym(RTLD_NEXT, "pthread_spin_lock"));
    return realSpinLock(lock);
}
#endif
