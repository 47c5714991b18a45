// The hand-over every provider uses: work on a thread of its own, outcomes on
// the message thread, weak references that notice a provider has gone.
#include "CloudTestSupport.h"

#include "addons/cloud/KdCloudAsync.h"

#include <atomic>

using namespace cloudtest;

namespace
{
struct Owned
{
    int value = 7;
};

// A weak-reference job whose provider is gone reports the internal error, once, on the message thread.
template <typename Release>
OutcomePtr weakJob(std::shared_ptr<Owned>& owner, Release release)
{
    auto o = std::make_shared<Outcome>();
    auto callback = resultInto(o);
    auto gate = std::make_shared<std::atomic<bool>>(false);
    kdjuce::cloud::launchWithWeakReference<Owned>(
        owner,
        [callback, gate](std::shared_ptr<Owned> strong) {
            while (! gate->load())
                juce::Thread::sleep(1);
            kdjuce::cloud::postResult(callback, true, juce::String(strong->value));
        },
        [callback, gate]() { kdjuce::cloud::postResult(callback, false, juce::String(kdjuce::cloud::providerInvalidText())); });
    release(owner, *gate);
    return o;
}
} // namespace

// Released before the job locks its reference: "Internal error: Provider invalid.", no work.
TEST(RequestPlumbing, WeakJobAfterReleaseReportsProviderInvalid)
{
    auto owner = std::make_shared<Owned>();
    std::weak_ptr<Owned> watch = owner;
    owner.reset();
    auto o = std::make_shared<Outcome>();
    auto worked = std::make_shared<std::atomic<bool>>(false);
    kdjuce::cloud::launchWithWeakReference<Owned>(
        watch,
        [o, worked](std::shared_ptr<Owned>) {
            *worked = true;
            kdjuce::cloud::postResult(resultInto(o), true, juce::String("ran"));
        },
        [o]() { kdjuce::cloud::postResult(resultInto(o), false, juce::String(kdjuce::cloud::providerInvalidText())); });
    EXPECT_TRUE(completesOnce(o));
    EXPECT_FALSE(o->success);
    EXPECT_EQ(o->message, "Internal error: Provider invalid.");
    EXPECT_FALSE(worked->load());
}

// Released while the job holds its lock: the job completes with its real outcome, and the
// provider goes when the job lets go.
TEST(RequestPlumbing, WeakJobHoldsItsLockToTheEnd)
{
    auto owner = std::make_shared<Owned>();
    std::weak_ptr<Owned> watch = owner;
    auto o = weakJob(owner, [&](std::shared_ptr<Owned>& held, std::atomic<bool>& gate) {
        // Let the job take its lock first, then release the owner and open the gate.
        while (watch.use_count() < 2)
            juce::Thread::sleep(1);
        held.reset();
        gate = true;
    });
    EXPECT_TRUE(completesOnce(o));
    EXPECT_TRUE(o->success);
    EXPECT_EQ(o->message, "7");
    EXPECT_TRUE(pumpUntil([&] { return watch.expired(); }));
}

// Posted outcomes: an empty callback is dropped; a step that may run on either thread runs at once on the message thread.
TEST(RequestPlumbing, PostingRules)
{
    kdjuce::cloud::postResult(kdjuce::KdCloudStorageProvider::ResultCallback(), true, juce::String("nobody"));
    bool ranNow = false;
    kdjuce::cloud::runOnMessageThread([&] { ranNow = true; });
    EXPECT_TRUE(ranNow);

    std::atomic<bool> ranLater { false };
    std::atomic<bool> onMessageThread { false };
    kdjuce::cloud::launchJob([&] {
        kdjuce::cloud::runOnMessageThread([&] {
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            ranLater = true;
        });
    });
    EXPECT_TRUE(pumpUntil([&] { return ranLater.load(); }));
    EXPECT_TRUE(onMessageThread.load());
}
