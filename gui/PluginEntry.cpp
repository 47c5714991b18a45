#include "gui/editor/ZalAudioProcessorEditor.h"
#include "processor/ZalAudioProcessor.h"

namespace
{
juce::AudioProcessorEditor* createProductEditor (ZalAudioProcessor& processor)
{
    return new ZalAudioProcessorEditor (processor);
}
} // namespace

// The wrappers' factory hook: the VST3 factory and the standalone holder own
// what it returns. The processor gets the product editor from here, so the
// processor library itself needs no user-interface code.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    ZalAudioProcessor::setEditorFactory (&createProductEditor);
    return new ZalAudioProcessor();
}
