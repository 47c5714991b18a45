#include "ProcessorFixture.h"

#include <cstring>
#include <functional>
#include <thread>

using namespace zaltest;

namespace
{
int hostIndex (ZalAudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == id)
            return p->getParameterIndex();
    ADD_FAILURE() << "no host parameter " << id;
    return 0;
}

// Renders on a thread of its own, as a host's audio thread does.
juce::AudioBuffer<float> renderOnAudioThread (ZalAudioProcessor& processor, int numBlocks,
                                              const juce::MidiBuffer& midi = {}, std::function<void()> beforeBlocks = {})
{
    juce::AudioBuffer<float> out;
    std::thread audio ([&] {
        if (beforeBlocks)
            beforeBlocks();
        out = render (processor, numBlocks, midi);
    });
    audio.join();
    return out;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

// Guards against a host's automation of an effect parameter, set on the
// host's audio thread right before a block, waiting for the message thread:
// an export then sounded unlike the playback, and a host that renders
// without a message loop never applied it. The block it arrives with must
// play it exactly as the same change made on the message thread before that
// block does; an engine parameter, which always did, is the control case.
TEST (AutomationInBlock, AHostChangeOnTheAudioThreadPlaysInItsOwnBlock)
{
    struct Case
    {
        const char* id;
        const char* what;
    };
    const Case cases[] { { "Fx4,4", "reverb Wet/Dry" }, { "Fx1,3", "chorus Mix" }, { "Fx2,0", "delay 1 Bypass" },
                         { "Fx0,0", "phaser Bypass" },  { "129", "master level" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<ZalAudioProcessor> viaAudio = makeReadyProcessor(), viaMessage = makeReadyProcessor(),
                                           unchanged = makeReadyProcessor();
        const int index = hostIndex (*viaAudio, c.id);

        // Every effect audible, so its own rows are heard; the same start for all three.
        for (auto* processor : { viaAudio.get(), viaMessage.get(), unchanged.get() })
        {
            for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
                processor->setParameterPlainValue (processor->getFxParameterBaseIndex (processor->getEffect (e).name), 0.0f);
            processor->prepareToPlay (testRate, testBlock);
            renderOnAudioThread (*processor, 4, noteWithBreath (62));
        }
        // The other end of the range from the value it has: always a change.
        const float value = viaAudio->getParameters()[index]->getValue() < 0.5f ? 1.0f : 0.0f;

        viaMessage->getParameters()[index]->setValueNotifyingHost (value);
        const float plain = viaMessage->getParameterPlainValue (index);
        float storedBeforeBlock = -1.0f;
        const auto afterA = renderOnAudioThread (*viaAudio, 12, {}, [&] {
            viaAudio->getParameters()[index]->setValueNotifyingHost (value);
            storedBeforeBlock = index < ZalAudioProcessor::numSynthParameters
                                    ? viaAudio->getEngine().getParameter ((unsigned) index)
                                    : viaAudio->effectParameterValue (index);
        });
        const auto afterM = renderOnAudioThread (*viaMessage, 12);
        const auto afterU = renderOnAudioThread (*unchanged, 12);

        EXPECT_EQ (storedBeforeBlock, plain);
        ASSERT_FALSE (identical (afterM, afterU)) << "the change is not heard at all";
        EXPECT_TRUE (identical (afterA, afterM)) << "the audio thread's change was not played in its block";
    }
}
