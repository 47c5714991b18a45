/*
 * Carries out one connection attempt on a worker thread: release the old connection, pause,
 * connect, then post the outcome to the message thread. One stopper is shared by the commands and
 * pauses, so a single cancel reaches all of them. The static counter rises before the thread
 * starts and falls once on each way out of run.
 */
#include "addons/widgets/KdWiFiConnectTask.h"

#include "addons/widgets/KdWiFiCommands.h"

namespace kdjuce
{

std::atomic<int> KdWiFiSelector::ConnectTask::running { 0 };

KdWiFiSelector::ConnectTask::ConnectTask (KdWiFiSelector& owner, juce::String name, juce::String secret, Timings t)
    : selector (&owner), ssid (std::move (name)), password (std::move (secret)), timings (t)
{
}

KdWiFiSelector::ConnectTask::~ConnectTask() = default;

bool KdWiFiSelector::ConnectTask::launch (std::shared_ptr<ConnectTask> task)
{
    // Counted before the thread exists, so run can never lower the counter first; a failed launch
    // takes it back.
    ++running;

    // The lambda's shared pointer keeps the task alive while the thread runs, even if the selector
    // lets go of it.
    if (juce::Thread::launch ([task] { task->run(); }))
        return true;

    --running;
    return false;
}

void KdWiFiSelector::ConnectTask::cancel()
{
    stopper.stop();
}

void KdWiFiSelector::ConnectTask::run()
{
    using Capture = KdChildCommand::Capture;
    using Outcome = KdWiFiCommands::Outcome;

    // Nothing is touched for an attempt whose answers cannot be sent.
    if (! KdWiFiCommands::isSendable (ssid) || ! KdWiFiCommands::isSendable (password))
    {
        post (false, "Connection failed: a line break in the network name or password");
        --running;
        return;
    }

    // Every step below first checks for a cancel (the stopper refuses to
    // start a command once cancelled), so nothing runs after the user said no.
    KdChildCommand::run (KdWiFiCommands::releasePreconfigured(), timings.releaseTimeoutMs, Capture::nothing, &stopper);

    // The result of the release is ignored: the attempt goes on even if that command failed.
    if (stopper.pause (timings.afterReleaseMs))
    {
        // Errors of nmcli come on standard error: read both for the outcome text.
        const auto connect = KdChildCommand::run (KdWiFiCommands::connect(), timings.connectTimeoutMs,
                                                  Capture::bothStreams, &stopper,
                                                  KdWiFiCommands::connectAnswers (ssid, password));
        if (connect.succeeded())
        {
            // This check cannot change the outcome; success is posted whatever it returns.
            if (stopper.pause (timings.afterConnectMs))
                KdChildCommand::run (KdWiFiCommands::checkActive(), timings.checkTimeoutMs, Capture::nothing, &stopper);

            post (true, KdWiFiCommands::describe (Outcome::succeeded, ssid, {}));
        }
        else if (! connect.stopped)
        {
            // A command that never started is ruled out first, then a timeout; only what remains
            // is explained from the output. A stopped command posts nothing.
            const auto outcome = ! connect.started ? Outcome::couldNotStart
                               : connect.timedOut  ? Outcome::timedOut
                                                   : Outcome::failed;
            post (false, KdWiFiCommands::describe (outcome, ssid, connect.output));
        }
    }

    --running;
}

void KdWiFiSelector::ConnectTask::post (bool success, const juce::String& text)
{
    if (isCancelled())
        return;

    // Holding the task by shared pointer keeps it valid until the message is handled, so the task
    // must itself be owned by a shared_ptr.
    juce::MessageManager::callAsync ([task = shared_from_this(), success, text]
    {
        auto* owner = task->selector.getComponent();

        // Checked again on delivery, since a cancel may come after posting. The comparison drops a
        // late result from an attempt the selector has since replaced.
        if (owner != nullptr && ! task->isCancelled() && owner->connectTask == task)
            owner->handleConnectResult (success, text);
    });
}

} // namespace kdjuce
