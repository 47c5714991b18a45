#pragma once

#include "addons/widgets/KdChildCommand.h"
#include "addons/widgets/KdWiFiSelector.h"

#include <atomic>

namespace kdjuce
{

// One connection attempt, run once on its own thread. It never touches the
// selector from that thread: the result goes to the message thread as a
// message, which is dropped when the attempt was cancelled or the selector
// is gone.
class KdWiFiSelector::ConnectTask : public std::enable_shared_from_this<ConnectTask>
{
public:
    ConnectTask (KdWiFiSelector& selector, juce::String ssid, juce::String password, Timings timings);
    ~ConnectTask();

    // Starts run() on a new thread; false when no thread could be started.
    static bool launch (std::shared_ptr<ConnectTask> task);

    // The whole attempt (worker thread).
    void run();

    // Any thread: kills the running command, skips every later step and drops the result.
    void cancel();
    bool isCancelled() const { return stopper.isStopped(); }

    // Attempts whose thread has not ended yet, over the whole process.
    static int runningAttempts() { return running.load(); }

private:
    void post (bool success, const juce::String& text);

    juce::Component::SafePointer<KdWiFiSelector> selector;  // read on the message thread only
    const juce::String ssid;
    const juce::String password;
    const Timings timings;
    KdCommandStopper stopper;

    static std::atomic<int> running;
};

} // namespace kdjuce
