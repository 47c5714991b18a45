#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// SIGTERM (a desktop's logout, `kill`) and SIGHUP (the terminal the program
// was started from closes) ask the program to quit as Ctrl+C does. The
// handler only writes a byte to a pipe; the message loop wakes on it and runs
// `onSignal` on the message thread. A second signal of the same kind ends the
// program at once: the first could not be answered (the message loop is
// blocked), and a logout must not have to wait for SIGKILL. A signal that was
// ignored when the program started (nohup) stays ignored. One at a time per
// process.
class TerminationSignal
{
public:
    explicit TerminationSignal (std::function<void()> onSignal);
    ~TerminationSignal();

    bool isListening() const { return readEnd >= 0; }

private:
    void drain();

    std::function<void()> onSignal;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (TerminationSignal)
};
