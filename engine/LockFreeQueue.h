#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// Fixed-size single-producer, single-consumer ring. Exactly one thread may
// push while exactly one other thread consumes; the storage is allocated once
// with the owner, so neither side ever allocates, locks or waits. It holds at
// most Capacity - 1 elements (one slot tells full from empty).
template <typename Element, uint32_t Capacity>
class LockFreeQueue
{
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    static constexpr uint32_t capacity = Capacity;
    static constexpr uint32_t mask = Capacity - 1;

    LockFreeQueue() : elements(new Element[Capacity]()) {}
    LockFreeQueue(const LockFreeQueue&) = delete;
    LockFreeQueue& operator=(const LockFreeQueue&) = delete;

    // Producer. False when the ring is full; the element is then not queued.
    bool push(const Element& element) noexcept
    {
        const uint32_t w = writeIndex.load(std::memory_order_relaxed);
        const uint32_t next = (w + 1) & mask;
        if (next == readIndex.load(std::memory_order_acquire))
            return false;
        elements[w] = element;
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest element, or null when empty. Valid until pop().
    const Element* front() const noexcept
    {
        const uint32_t r = readIndex.load(std::memory_order_relaxed);
        if (r == writeIndex.load(std::memory_order_acquire))
            return nullptr;
        return &elements[r];
    }

    // Consumer: drops the element front() returned.
    void pop() noexcept
    {
        const uint32_t r = readIndex.load(std::memory_order_relaxed);
        readIndex.store((r + 1) & mask, std::memory_order_release);
    }

    // Consumer: takes the oldest element into out; false when empty.
    bool pop(Element& out) noexcept
    {
        const Element* e = front();
        if (e == nullptr)
            return false;
        out = *e;
        pop();
        return true;
    }

    // Either side; a snapshot that may be stale by the time it is used.
    uint32_t size() const noexcept
    {
        return (writeIndex.load(std::memory_order_acquire) - readIndex.load(std::memory_order_acquire)) & mask;
    }
    bool empty() const noexcept { return size() == 0; }

private:
    alignas(64) std::atomic<uint32_t> readIndex { 0 };
    alignas(64) std::atomic<uint32_t> writeIndex { 0 };
    std::unique_ptr<Element[]> elements;
};
