#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <pthread.h>

// Replaces every form of the global operator new and delete with counting
// versions on top of malloc. Sanitizer builds keep their own allocator
// (interposing it would hide their checks), and count nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZAL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZAL_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef ZAL_COUNT_ALLOCATIONS
#define ZAL_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local uint64_t newCount = 0;
thread_local uint64_t deleteCount = 0;
thread_local uint64_t lockCount = 0;
}

namespace AllocationCounter
{
uint64_t allocationsOnThisThread() { return newCount; }
uint64_t deallocationsOnThisThread() { return deleteCount; }
uint64_t locksOnThisThread() { return lockCount; }
bool isCounting() { return ZAL_COUNT_ALLOCATIONS != 0; }
}

#if ZAL_COUNT_ALLOCATIONS
namespace
{
void* allocate(std::size_t size)
{
    ++newCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    ++newCount;
    auto align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* p = nullptr;
    if (posix_memalign(&p, align, size == 0 ? align : size) != 0)
        throw std::bad_alloc();
    return p;
}

void release(void* p)
{
    if (p == nullptr)
        return;
    ++deleteCount;
    std::free(p);
}
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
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

LockFunction nextLock(const char* name, LockFunction& cache)
{
    if (cache == nullptr)
        cache = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, name));
    return cache;
}

LockFunction realLock = nullptr;
LockFunction realTryLock = nullptr;
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    ++lockCount;
    return nextLock("pthread_mutex_lock", realLock)(mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    ++lockCount;
    return nextLock("pthread_mutex_trylock", realTryLock)(mutex);
}
#endif
