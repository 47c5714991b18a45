#pragma once

#include <juce_core/juce_core.h>

namespace kdjuce
{

// The network manager's command lines, one argument per entry. sudo runs
// with -n: where it would ask for a password it fails at once instead of
// waiting for an answer nobody can give.
//
// No network name or password ever goes on a command line: nmcli takes an
// argument such as "--ask" or "-s" for its own option wherever it stands, and
// every local user can read a process's arguments. The connect command asks
// for them (nmcli --ask) and gets them on its standard input instead.
struct KdWiFiCommands
{
    static juce::StringArray rescan();
    static juce::StringArray list();
    static juce::StringArray releasePreconfigured();
    static juce::StringArray connect();
    static juce::StringArray checkActive();

    // What the connect command reads: the name on the first line, then the
    // password on the next when there is one.
    static juce::String connectAnswers (const juce::String& ssid, const juce::String& password);

    // A line break (or NUL) would end an answer early and make the rest the
    // next answer: such a name or password is never sent.
    static bool isSendable (const juce::String& answer);

    enum class Outcome { succeeded, couldNotStart, timedOut, failed };

    // The text describing how an attempt ended; for a failed command it is
    // read from the command's output.
    static juce::String describe (Outcome outcome, const juce::String& ssid, const juce::String& output);
};

} // namespace kdjuce
