/*
 * Keeps the listener list under one lock and turns function switch messages into broadcasts.
 */
#include "processor/ZalAudioProcessor.h"

#include <cstring>

void ZalAudioProcessor::addListener (Listener* listener)
{
    const juce::ScopedLock lock (listenerLock);
    listeners.add (listener);
}

void ZalAudioProcessor::removeListener (Listener* listener)
{
    // Returns only once the audio tap can no longer reach the listener.
    const juce::ScopedLock lock (listenerLock);
    listeners.remove (listener);
}

void ZalAudioProcessor::switchEncMessageReceived (int, const char* message)
{
    // The length is checked before the characters are read; "F31" passes and gives 3, while "F30"
    // is ignored.
    if (message == nullptr || std::strlen (message) < 3 || message[0] != 'F' || message[2] != '1')
        return;
    const int number = message[1] - '0';
    broadcast ([number] (Listener& l) { l.functionSwitchPressed (number); });
}
