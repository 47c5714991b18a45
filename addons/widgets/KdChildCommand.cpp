#include "addons/widgets/KdChildCommand.h"

#include <unistd.h>

namespace kdjuce
{

void KdCommandStopper::stop()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopped = true;

        if (running != nullptr)
            running->kill();
    }
    wake.signal();
}

bool KdCommandStopper::isStopped() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return stopped;
}

bool KdCommandStopper::pause (int ms)
{
    if (ms > 0)
        wake.wait ((double) ms);

    return ! isStopped();
}

juce::String KdChildCommand::findExecutable (const juce::String& name)
{
    auto isExecutable = [] (const juce::String& path)
    {
        juce::File f (path);
        return f.existsAsFile() && ::access (path.toRawUTF8(), X_OK) == 0;
    };

    if (name.isEmpty())
        return {};

    if (name.containsChar ('/'))
        return isExecutable (name) ? name : juce::String();

    const auto* pathVariable = std::getenv ("PATH");
    const auto dirs = juce::StringArray::fromTokens (pathVariable != nullptr ? pathVariable : "", ":", "");

    for (auto dir : dirs)
    {
        if (dir.isEmpty())
            dir = ".";

        const auto candidate = dir + "/" + name;

        if (isExecutable (candidate))
            return candidate;
    }

    return {};
}

KdCommandResult KdChildCommand::run (const juce::StringArray& arguments, int timeoutMs, Capture capture,
                                     KdCommandStopper* stopper)
{
    KdCommandResult result;

    // JUCE reports a launch of a missing program as started (the fork works,
    // the exec does not): look the program up first.
    if (arguments.isEmpty() || findExecutable (arguments[0]).isEmpty())
        return result;

    const int streams = capture == Capture::bothStreams      ? (juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
                      : capture == Capture::standardOutput   ? (int) juce::ChildProcess::wantStdOut
                                                              : 0;
    juce::ChildProcess process;

    if (stopper != nullptr)
    {
        const std::lock_guard<std::mutex> guard (stopper->lock);

        if (stopper->stopped)
        {
            result.stopped = true;
            return result;
        }

        if (! process.start (arguments, streams))
            return result;

        stopper->running = &process;
    }
    else if (! process.start (arguments, streams))
    {
        return result;
    }

    result.started = true;

    // Polls under the stopper's lock, so a stop never signals a process that
    // has already been reaped (its id could belong to another process by then).
    auto stillRunning = [&]
    {
        if (stopper == nullptr)
            return process.isRunning();

        const std::lock_guard<std::mutex> guard (stopper->lock);
        const bool running = process.isRunning();

        if (! running)
            stopper->running = nullptr;

        if (stopper->stopped)
            result.stopped = true;

        return running;
    };

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    bool running = stillRunning();

    while (running && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        juce::Thread::sleep (pollIntervalMs);
        running = stillRunning();
    }

    if (running)
    {
        result.timedOut = ! result.stopped;

        {
            std::unique_lock<std::mutex> guard;
            if (stopper != nullptr)
                guard = std::unique_lock<std::mutex> (stopper->lock);

            process.kill();
        }

        // Reap it (JUCE's destructor neither kills nor waits), but never hang
        // on a process the kill could not reach.
        const auto reapDeadline = juce::Time::getMillisecondCounterHiRes() + reapLimitMs;

        while (stillRunning() && juce::Time::getMillisecondCounterHiRes() < reapDeadline)
            juce::Thread::sleep (1);
    }

    if (stopper != nullptr)
    {
        const std::lock_guard<std::mutex> guard (stopper->lock);
        stopper->running = nullptr;
        result.stopped = result.stopped || stopper->stopped;
    }

    if (result.timedOut || result.stopped)
        return result;

    result.exitCode = (int) process.getExitCode();

    // Read after the end: the tools run here print a few kilobytes at most,
    // well inside a pipe's buffer.
    if (capture != Capture::nothing)
        result.output = process.readAllProcessOutput().trim();

    return result;
}

} // namespace kdjuce
