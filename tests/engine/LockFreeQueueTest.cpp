#include "engine/LockFreeQueue.h"
#include "engine/EngineEvents.h"

#include <gtest/gtest.h>

#include <thread>

// Guards against the ring accepting a Capacity-th element (and so making a
// full ring look empty) or refusing one before it is really full.
TEST(LockFreeQueue, HoldsCapacityMinusOneThenRefuses)
{
    LockFreeQueue<int, 8> q;
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(q.push(i)) << i;
    EXPECT_FALSE(q.push(99));
    EXPECT_EQ(q.size(), 7u);

    int v = -1;
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(q.push(7)); // one slot freed, one accepted
    EXPECT_FALSE(q.push(8));
}

// Guards against order or contents going wrong when the indices wrap round
// the end of the storage many times.
TEST(LockFreeQueue, KeepsOrderAcrossManyWraps)
{
    LockFreeQueue<NoteEvent, 16> q;
    int next = 0, expected = 0;
    for (int round = 0; round < 100; ++round)
    {
        for (int i = 0; i < 5; ++i)
        {
            NoteEvent e;
            e.note = next++;
            e.sampleOffset = static_cast<uint32_t>(e.note * 3);
            ASSERT_TRUE(q.push(e));
        }
        while (const NoteEvent* e = q.front())
        {
            EXPECT_EQ(e->note, expected);
            EXPECT_EQ(e->sampleOffset, static_cast<uint32_t>(expected * 3));
            ++expected;
            q.pop();
        }
    }
    EXPECT_EQ(expected, 500);
    EXPECT_TRUE(q.empty());
}

// Guards against the consumer seeing an index before the element it
// publishes (torn or stale events); run under ThreadSanitizer by test.sh.
TEST(LockFreeQueue, OneProducerOneConsumerSeeEveryElementIntact)
{
    LockFreeQueue<DataEvent, 1024> q;
    constexpr uint32_t count = 200000;
    std::thread producer([&] {
        for (uint32_t i = 0; i < count;)
        {
            DataEvent e;
            e.sampleOffset = i;
            e.value = static_cast<float>(i);
            if (q.push(e))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    uint32_t received = 0;
    bool intact = true;
    while (received < count)
    {
        DataEvent e;
        if (!q.pop(e))
        {
            std::this_thread::yield();
            continue;
        }
        intact = intact && e.sampleOffset == received && e.value == static_cast<float>(received);
        ++received;
    }
    producer.join();
    EXPECT_TRUE(intact);
    EXPECT_TRUE(q.empty());
}
