#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// SIGTERM (a desktop's logout, `kill`) asks the program to quit as Ctrl+C
// does. The handler only writes a byte to a pipe; the message loop wakes on
// it and runs `onSignal` on the message thread. One at a time per process.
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
    int writeEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (TerminationSignal)
};
