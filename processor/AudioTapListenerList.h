#pragma once

#include <array>
#include <atomic>
#include <thread>

namespace zal
{
// The processor's listener list. Adding and removing happen on the message
// thread; the audio thread walks the list for its tap without locks and
// without ever waiting. Writers edit a second copy, publish it, then wait
// until no audio-thread walk can still see the old copy, so once remove()
// returns the audio thread never reaches that listener again.
template <typename Listener, int capacity = 128>
class AudioTapListenerList
{
public:
    // Message thread (callers serialise add/remove with their own lock).
    bool add (Listener* listener)
    {
        if (listener == nullptr || contains (listener))
            return false;
        const auto& current = *active.load();
        if (current.count >= capacity)
            return false;
        auto& next = spare();
        next = current;
        next.items[(size_t) next.count++] = listener;
        publish (next);
        return true;
    }

    bool remove (Listener* listener)
    {
        const auto& current = *active.load();
        auto& next = spare();
        next.count = 0;
        bool found = false;
        for (int i = 0; i < current.count; ++i)
        {
            if (! found && current.items[(size_t) i] == listener)
                found = true;
            else
                next.items[(size_t) next.count++] = current.items[(size_t) i];
        }
        if (found)
            publish (next);
        return found;
    }

    bool contains (Listener* listener) const
    {
        const auto& current = *active.load();
        for (int i = 0; i < current.count; ++i)
            if (current.items[(size_t) i] == listener)
                return true;
        return false;
    }

    int size() const { return active.load()->count; }

    // Message thread: calls fn on every listener in list order; a listener
    // removed during the walk is not called afterwards.
    template <typename Fn>
    void callOnMessageThread (Fn&& fn)
    {
        const auto copy = *active.load();
        for (int i = 0; i < copy.count; ++i)
            if (contains (copy.items[(size_t) i]))
                fn (*copy.items[(size_t) i]);
    }

    // Audio thread: wait-free walk in list order.
    template <typename Fn>
    void callOnAudioThread (Fn&& fn)
    {
        walkGeneration.fetch_add (1);
        const auto* current = active.load();
        for (int i = 0; i < current->count; ++i)
            fn (*current->items[(size_t) i]);
        walkGeneration.fetch_add (1, std::memory_order_release);
    }

private:
    struct Items
    {
        std::array<Listener*, (size_t) capacity> items {};
        int count = 0;
    };

    Items& spare() { return active.load() == &buffers[0] ? buffers[1] : buffers[0]; }

    void publish (Items& next)
    {
        active.store (&next);
        // An odd generation is a walk in progress that may hold the old copy.
        const auto seen = walkGeneration.load();
        if ((seen & 1u) != 0)
            while (walkGeneration.load (std::memory_order_acquire) == seen)
                std::this_thread::yield();
    }

    std::array<Items, 2> buffers;
    std::atomic<Items*> active { &buffers[0] };
    std::atomic<unsigned> walkGeneration { 0 };
};
} // namespace zal
