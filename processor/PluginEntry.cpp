#include "processor/ZalAudioProcessor.h"

// The wrappers' factory hook: the VST3 factory and the standalone holder own
// what it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZalAudioProcessor();
}
