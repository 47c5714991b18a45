#include "processor/AudioTapListenerList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Probe
{
    std::atomic<bool> removed { false };
    std::atomic<int> callsAfterRemoval { 0 };
    std::atomic<int> calls { 0 };

    void hit()
    {
        calls.fetch_add (1, std::memory_order_relaxed);
        if (removed.load())
            callsAfterRemoval.fetch_add (1);
    }
};
} // namespace

// Guards against duplicate registrations and against removal of the wrong entry.
TEST (AudioTapListenerList, AddIsIdempotentAndOrderIsKept)
{
    zal::AudioTapListenerList<Probe> list;
    Probe a, b, c;
    EXPECT_TRUE (list.add (&a));
    EXPECT_FALSE (list.add (&a));
    list.add (&b);
    list.add (&c);
    EXPECT_TRUE (list.remove (&a));
    EXPECT_FALSE (list.contains (&a));
    EXPECT_FALSE (list.remove (&a));

    std::vector<Probe*> order;
    list.callOnAudioThread ([&order] (Probe& p) { order.push_back (&p); });
    EXPECT_EQ (order, (std::vector<Probe*> { &b, &c }));
}

// Guards against a listener removing another during a message-thread broadcast
// and still being called afterwards.
TEST (AudioTapListenerList, RemovalDuringMessageBroadcastTakesEffectAtOnce)
{
    zal::AudioTapListenerList<Probe> list;
    Probe a, b;
    list.add (&a);
    list.add (&b);
    list.callOnMessageThread ([&] (Probe& p)
    {
        if (&p == &a)
        {
            list.remove (&b);
            b.removed = true;
        }
        p.hit();
    });
    EXPECT_EQ (a.calls.load(), 1);
    EXPECT_EQ (b.calls.load(), 0);
}

// Guards against the audio tap reaching a listener after removeListener has
// returned (a destroyed view), while the audio thread never waits.
TEST (AudioTapListenerList, NoAudioCallbackAfterRemovalUnderStress)
{
    zal::AudioTapListenerList<Probe> list;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 8; ++i)
        probes.push_back (std::make_unique<Probe>());

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        while (running.load())
            list.callOnAudioThread ([] (Probe& p) { p.hit(); });
    });

    for (int round = 0; round < 2000; ++round)
    {
        auto& probe = *probes[(size_t) (round % (int) probes.size())];
        probe.removed = false;
        list.add (&probe);
        std::this_thread::yield();
        list.remove (&probe);
        probe.removed = true;
    }
    running = false;
    audio.join();

    for (auto& p : probes)
        EXPECT_EQ (p->callsAfterRemoval.load(), 0);
}
