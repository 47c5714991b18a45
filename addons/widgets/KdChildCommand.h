#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace kdjuce
{

// Lets one thread stop the commands and pauses of a job running on another
// thread: stop() kills the command that is running and wakes a pause at once.
class KdCommandStopper
{
public:
    void stop();
    bool isStopped() const;

    // Pauses for ms milliseconds; returns false when stopped before or meanwhile.
    bool pause (int ms);

private:
    friend class KdChildCommand;

    mutable std::mutex lock;
    juce::ChildProcess* running = nullptr;
    bool stopped = false;
    juce::WaitableEvent wake { true };
};

// What one command did.
struct KdCommandResult
{
    bool started = false;   // the program was found and launched
    bool timedOut = false;  // killed at its time-out
    bool stopped = false;   // killed or never started through a KdCommandStopper
    int exitCode = -1;
    juce::String output;    // the captured stream(s), whole, trimmed

    bool succeeded() const { return started && ! timedOut && ! stopped && exitCode == 0; }
};

// Runs one program as a child process with every argument passed on its own
// (never through a shell or a split command line) and a hard time-out: a
// command still running at its time-out is killed and reaped, so a hanging
// tool never holds the caller for longer than its time-out.
class KdChildCommand
{
public:
    enum class Capture
    {
        nothing,            // output discarded
        standardOutput,     // standard error discarded
        bothStreams         // standard output and standard error together
    };

    static KdCommandResult run (const juce::StringArray& arguments, int timeoutMs, Capture capture,
                                KdCommandStopper* stopper = nullptr);

    // Full path of an executable program found through PATH (or the name
    // itself when it holds a slash and is executable); empty when none.
    static juce::String findExecutable (const juce::String& name);

    static constexpr int pollIntervalMs = 2;
    static constexpr int reapLimitMs = 500;
};

} // namespace kdjuce
