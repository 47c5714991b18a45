#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace kdjuce
{

// Lets one thread stop the commands and pauses of a job running on another
// thread: stop() asks the running command to end (SIGTERM to its process
// group; the job kills the group if it does not end within the grace period)
// and wakes a pause at once.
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
    int runningGroup = 0;   // process group of the running command; its leader is not reaped yet
    bool stopped = false;
    juce::WaitableEvent wake { true };
};

// What one command did.
struct KdCommandResult
{
    bool started = false;   // the program was found and launched
    bool timedOut = false;  // ended at its time-out
    bool stopped = false;   // ended or never started through a KdCommandStopper
    int exitCode = -1;
    juce::String output;    // the captured stream(s), whole, trimmed

    bool succeeded() const { return started && ! timedOut && ! stopped && exitCode == 0; }
};

// Runs one program as a child process with every argument passed on its own
// (never through a shell or a split command line) and a hard time-out.
//
// The child leads a process group of its own, so ending it reaches what it
// started too (sudo stays the parent of the tool it runs): at the time-out or
// a stop the group gets SIGTERM, which sudo also relays to its command, and
// SIGKILL when it has not ended after the grace period. The child is always
// reaped, so a hanging tool never holds the caller for much longer than its
// time-out.
class KdChildCommand
{
public:
    enum class Capture
    {
        nothing,            // output discarded
        standardOutput,     // standard error discarded
        bothStreams         // standard output and standard error together
    };

    // `input` is written to the child's standard input, which is then closed
    // (empty: standard input reads nothing).
    static KdCommandResult run (const juce::StringArray& arguments, int timeoutMs, Capture capture,
                                KdCommandStopper* stopper = nullptr, const juce::String& input = {});

    // Full path of an executable program found through PATH (or the name
    // itself when it holds a slash and is executable); empty when none.
    static juce::String findExecutable (const juce::String& name);

    static constexpr int pollIntervalMs = 2;
    static constexpr int terminateGraceMs = 1000;
    static constexpr int reapLimitMs = 500;
};

} // namespace kdjuce
