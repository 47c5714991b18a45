#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Where the host reads the plug-in's parameter values. In VST3 that is the
// edit controller: a host reads its values when it connects and whenever the
// plug-in asks it to read them again, and learns single values from edits.
// The processor puts the values a load set there and checks them there.
class HostValueCopy
{
public:
    // The index of the program in read and write; host parameters go by their own index.
    static constexpr int program = -1;

    virtual ~HostValueCopy() = default;

    // The normalised value the host reads.
    virtual double read (int index) = 0;
    // Puts a normalised value where the host reads it: no edit, and nothing
    // passed on to the processor.
    virtual void write (int index, double value) = 0;

    enum class Reading
    {
        done,      // the host has read every value again
        notNow,    // it did not take the request this time
        never      // it never takes one
    };
    // Asks the host to read every value again. Message thread, never from
    // inside a call of the host's.
    virtual Reading askHostToReadAgain() = 0;

    // JUCE's VST3 wrapper registers its edit controller as a listener of
    // the processor. The plug-in's VST3 part installs a factory that gives a
    // copy for such a listener (null for any other).
    using Factory = std::unique_ptr<HostValueCopy> (*) (juce::AudioProcessorListener&, juce::AudioProcessor&);
};
