#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// SIGTERM (a desktop's logout, `kill`) and SIGHUP (the terminal the program
// was started from closes) ask the program to quit as Ctrl+C does. The
// handler only writes a byte to a pipe; the message loop wakes on it and runs
// `onSignal` on the message thread. A signal that the message loop has not
// taken up within answerSeconds means the loop is blocked: the next quit
// signal then ends the program at once, as the signal's default does, so a
// logout need not wait for SIGKILL. Signals sooner than that join the one
// waiting, so a quit in progress still writes the session. The handler stays
// until the process ends: once the listener has gone (the quit runs) no loop
// takes a signal up, and only a signal answerSeconds or more after one still
// waiting ends the program. A signal that was ignored when the program
// started (nohup) stays ignored. One listener at a time per process.
class TerminationSignal
{
public:
    static constexpr int answerSeconds = 3;

    explicit TerminationSignal (std::function<void()> onSignal);
    ~TerminationSignal();

    bool isListening() const { return readEnd >= 0; }

private:
    void drain();

    std::function<void()> onSignal;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (TerminationSignal)
};
