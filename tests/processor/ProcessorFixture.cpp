/*
 * Sets up one JUCE environment for the whole test run and gives the tests helpers to build, load,
 * drive and measure processors. GoogleTest runs the environment's SetUp before the first test, and
 * this creates the long-lived processor that firstProcessor hands out. Tests build further
 * processors through makeProcessor, or through makeReadyProcessor when they need audio, then pass
 * them with MIDI to render and read the result with peak.
 */
#include "ProcessorFixture.h"

#include <cstring>

namespace zaltest
{
namespace
{
struct JuceEnvironment : ::testing::Environment
{
    void SetUp() override
    {
        // Editors here are never shown: stay off whatever X server happens to
        // run (JUCE takes ":0.0" when DISPLAY is empty), so none can fail us.
        setenv ("DISPLAY", ":zal-headless", 1);
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        keeper = makeProcessor();
    }
    void TearDown() override
    {
        // The processor goes first, while JUCE is still initialised; its destructor must not run
        // after the shutdown below.
        keeper.reset();
        juce.reset();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    std::unique_ptr<ZalAudioProcessor> keeper;
};

// Registered during static initialisation, before the tests run. GoogleTest owns and deletes the
// object, so this pointer must not be deleted here.
JuceEnvironment* const environment =
    static_cast<JuceEnvironment*> (::testing::AddGlobalTestEnvironment (new JuceEnvironment));
} // namespace

// Valid only between SetUp and TearDown: outside them keeper is null.
ZalAudioProcessor& firstProcessor()
{
    return *environment->keeper;
}

std::unique_ptr<ZalAudioProcessor> makeProcessor (bool standalone)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                             : juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<ZalAudioProcessor>();
    // The type is a setting that the AudioProcessor constructor reads, so it is reset to keep a
    // later direct construction from inheriting it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

bool waitUntilLoaded (ZalAudioProcessor& processor, double timeoutSeconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0;
    // Loading is checked before the deadline, so a loaded processor gives true even with a timeout
    // of 0.
    while (! processor.isLoadingFinished())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

std::unique_ptr<ZalAudioProcessor> makeReadyProcessor (bool standalone, int numOutputs, double rate, int block)
{
    auto processor = makeProcessor (standalone);
    EXPECT_TRUE (waitUntilLoaded (*processor));
    processor->setPlayConfigDetails (2, numOutputs, rate, block);
    processor->prepareToPlay (rate, block);
    return processor;
}

int parameterIndex (const char* identifier)
{
    // Covers engine rows 0 to 199 only; an unknown name fails the test without stopping it and
    // gives -1.
    for (unsigned i = 0; i < 200; ++i)
        if (std::strcmp (ZalCore::getParameterInfo (i)->identifier, identifier) == 0)
            return (int) i;
    ADD_FAILURE() << "no parameter " << identifier;
    return -1;
}

juce::MidiBuffer noteWithBreath (int note, int position)
{
    juce::MidiBuffer midi;
    // Added before the note at the same position, so the breath value is already 127 when the note
    // starts.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 127), position);
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
    return midi;
}

juce::AudioBuffer<float> render (ZalAudioProcessor& processor, int numBlocks, const juce::MidiBuffer& midi,
                                 int numChannels, int block)
{
    juce::AudioBuffer<float> all (numChannels, numBlocks * block);
    // Has at least two channels even for a mono result; only the first numChannels are copied out.
    // With blocks of 256, block 3 lands at sample 768.
    juce::AudioBuffer<float> buffer (juce::jmax (2, numChannels), block);
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer events;
        if (b == 0)
            events = midi;
        buffer.clear();
        processor.processBlock (buffer, events);
        for (int c = 0; c < numChannels; ++c)
            all.copyFrom (c, b * block, buffer, c, 0, block);
    }
    return all;
}

void driveBeyondFullScale (ZalAudioProcessor& processor)
{
    for (auto* id : { "EqLowGain", "EqHighGain" })
        processor.setParameterPlainValue (parameterIndex (id), 18.0f);
    for (auto* id : { "Osc1TriLevel", "Osc1PwmLevel", "Osc2TriLevel", "Osc2PwmLevel", "Filter1Resonance" })
        processor.setParameterPlainValue (parameterIndex (id), 10.0f);
}

// Largest absolute sample over the channels: -0.8 and 0.5 give 0.8, an empty buffer 0.
float peak (const juce::AudioBuffer<float>& buffer)
{
    float p = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        p = juce::jmax (p, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    return p;
}
} // namespace zaltest
