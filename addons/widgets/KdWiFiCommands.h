#pragma once

#include <juce_core/juce_core.h>

namespace kdjuce
{

// The network manager's command lines, one argument per entry: a network name
// or password is always a single argument, whatever it contains.
struct KdWiFiCommands
{
    static juce::StringArray rescan();
    static juce::StringArray list();
    static juce::StringArray releasePreconfigured();
    static juce::StringArray connect (const juce::String& ssid, const juce::String& password);
    static juce::StringArray checkActive();

    enum class Outcome { succeeded, couldNotStart, timedOut, failed };

    // The text describing how an attempt ended; for a failed command it is
    // read from the command's output.
    static juce::String describe (Outcome outcome, const juce::String& ssid, const juce::String& output);
};

} // namespace kdjuce
