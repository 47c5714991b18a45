#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

// How the cloud library runs its blocking work: one new self-deleting thread
// per job, outcomes posted to the message thread. Nothing here keeps a list of
// jobs; they cannot be cancelled.
namespace kdjuce::cloud
{
// Posts fn to the message thread. Without a message manager the outcome is
// dropped (nobody could receive it).
inline void postToMessageThread(std::function<void()> fn)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::MessageManager::callAsync(std::move(fn));
}

// Runs fn at once on the message thread, else posts it there.
inline void runOnMessageThread(std::function<void()> fn)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        fn();
    else
        postToMessageThread(std::move(fn));
}

// Starts job on a new thread of its own. Returns whether the thread started.
// Not juce::Thread::launch: its self-deleting thread can finish and destroy
// its start lock while the launching thread is still unlocking it.
inline bool launchJob(std::function<void()> job)
{
    try
    {
        std::thread(std::move(job)).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

// Posts callback(args...) to the message thread unless the callback is empty.
// The arguments are copied into the message; the callback gets its own copies.
template <typename Callback, typename... Args>
void postResult(const Callback& callback, Args... args)
{
    if (! callback)
        return;
    postToMessageThread([callback, args...]() { callback(args...); });
}

// Calls callback(args...) within the call when it is not empty.
template <typename Callback, typename... Args>
void callNow(const Callback& callback, Args&&... args)
{
    if (callback)
        callback(std::forward<Args>(args)...);
}

inline const char* providerInvalidText() { return "Internal error: Provider invalid."; }

// A job that needs the provider only while it runs: locks the weak reference
// when it starts and holds it to the end; when the provider is gone, onGone
// runs instead (it posts the failure).
template <typename Provider>
bool launchWithWeakReference(std::weak_ptr<Provider> weak, std::function<void(std::shared_ptr<Provider>)> work,
                             std::function<void()> onGone)
{
    return launchJob([weak = std::move(weak), work = std::move(work), onGone = std::move(onGone)]() mutable {
        if (auto strong = weak.lock())
            work(std::move(strong));
        else if (onGone)
            onGone();
    });
}
} // namespace kdjuce::cloud
