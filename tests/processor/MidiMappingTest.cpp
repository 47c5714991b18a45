#include "ProcessorFixture.h"

#include <thread>

using namespace zaltest;

namespace
{
struct ProgramProbe : ZalAudioProcessor::Listener
{
    std::vector<int> programs;
    std::vector<bool> onMessageThread;
    void currentProgramChanged (int index) override
    {
        programs.push_back (index);
        onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
    }
};

// Plays one block on a thread of its own, as a host's audio thread would.
void processOnAudioThread (ZalAudioProcessor& processor, juce::MidiBuffer midi)
{
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, testBlock);
        buffer.clear();
        processor.processBlock (buffer, midi);
    });
    audio.join();
}
} // namespace

// Guards against the controller and pressure mapping drifting from the
// engine's own MIDI handling.
TEST (MidiMapping, ControllersPressureAndPitchBend)
{
    auto processor = makeReadyProcessor();
    auto& engine = processor->getEngine();

    engine.setBreathController (100);
    processor->handleMidiMessage (0xB0, 100, 99, 0);
    EXPECT_EQ (engine.breathMsb.load(), 0) << "controllers 96-127 are ignored";

    engine.setBreathController (96);
    processor->handleMidiMessage (0xD3, 64, 0, 0);
    EXPECT_EQ (engine.breathMsb.load(), 64) << "channel pressure is controller 96";
    engine.setBreathController (2);

    const struct { int d1, d2, bend; } bends[] { { 0, 64, 0 }, { 0, 0, -8192 }, { 127, 127, 8191 } };
    for (const auto& b : bends)
    {
        processor->handleMidiMessage (0xE0, b.d1, b.d2, 0);
        EXPECT_EQ (engine.pitchBendValue.load(), b.bend);
    }
}

// Guards against a MIDI program change running program loading on the audio
// thread: it is handed to the message thread, and only where it is obeyed.
TEST (MidiMapping, ProgramChangeIsHandedToTheMessageThread)
{
    auto standalone = makeReadyProcessor (true);
    EXPECT_FALSE (standalone->getMidiProgramChangeFilter());
    ProgramProbe probe;
    standalone->addListener (&probe);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 0);
    processOnAudioThread (*standalone, midi);
    EXPECT_EQ (standalone->getCurrentProgram(), 0) << "applied on the audio thread";
    EXPECT_TRUE (probe.programs.empty());

    standalone->applyPendingChanges();
    EXPECT_EQ (standalone->getCurrentProgram(), 5);
    ASSERT_EQ (probe.programs, std::vector<int> { 5 });
    EXPECT_TRUE (probe.onMessageThread[0]);
    standalone->removeListener (&probe);

    auto plugin = makeReadyProcessor (false);
    EXPECT_TRUE (plugin->getMidiProgramChangeFilter());
    processOnAudioThread (*plugin, midi);
    plugin->applyPendingChanges();
    EXPECT_EQ (plugin->getCurrentProgram(), 0);

    // An index outside the bank changes nothing.
    standalone->handleMidiMessage (0xC0, 200, 0, 0);
    EXPECT_EQ (standalone->getCurrentProgram(), 5);
}

// Guards against host automation from another thread calling the listeners
// from that thread; the values are stored at once, for the engine and the
// effects alike (processBlock plays them).
TEST (MidiMapping, AutomationOffTheMessageThreadIsHandedOver)
{
    auto processor = makeReadyProcessor();
    struct Probe : ZalAudioProcessor::Listener
    {
        std::atomic<int> offThread { 0 }, calls { 0 };
        void programModifiedStateChanged (bool) override
        {
            ++calls;
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++offThread;
        }
    } probe;
    processor->addListener (&probe);

    const int cutoff = parameterIndex ("Filter1Frequency");
    auto* synth = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[cutoff]);
    auto* wet = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[226]);
    std::thread host ([&]
    {
        synth->setValueNotifyingHost (synth->convertTo0to1 (3.0f));
        wet->setValueNotifyingHost (wet->convertTo0to1 (4.0f));
    });
    host.join();

    EXPECT_NEAR (processor->getEngine().program.values[cutoff], 3.0f, 1e-4f) << "the engine takes it at once";
    EXPECT_NEAR (processor->getEffect (4).getParameter (4), 4.0f, 1e-4f) << "the effect takes it at once";
    EXPECT_EQ (probe.calls.load(), 0);

    processor->applyPendingChanges();
    EXPECT_NEAR (processor->getEffect (4).getParameter (4), 4.0f, 1e-4f);
    EXPECT_EQ (probe.calls.load(), 2);
    EXPECT_EQ (probe.offThread.load(), 0);
    EXPECT_TRUE (processor->isProgramModified());
    processor->removeListener (&probe);
}
