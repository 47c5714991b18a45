#include "ProcessorFixture.h"

#include "support/AllocationCounter.h"

#include <thread>

using namespace zaltest;

// Guards against the audio callback allocating (MIDI handling, host
// automation, the tap, the single-channel spans, bypass forcing).
TEST (Allocation, ProcessBlockAllocatesNothing)
{
    if (! AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build";

    auto processor = makeReadyProcessor (true);
    struct Tap : ZalAudioProcessor::Listener
    {
        void audioBlockProcessed (const juce::AudioBuffer<float>&) override {}
    } tap;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    processor->addListener (&tap);
    processor->setFxBypass (1, true);

    juce::AudioBuffer<float> stereo (2, 512);
    juce::AudioBuffer<float> mono (1, 5000);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    auto fill = [&midi]
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 10);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 20);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 40), 30);
        midi.addEvent (juce::MidiMessage::programChange (1, 3), 40);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 400);
    };
    // The host's audio thread: a program change from there is only handed over.
    std::vector<juce::uint64> stereoCounts, monoCounts;
    stereoCounts.reserve (20);
    monoCounts.reserve (3);
    std::thread audio ([&]
    {
        fill();
        processor->processBlock (stereo, midi); // the first block may settle lazily built state
        auto& params = processor->getParameters();
        for (int i = 0; i < 20; ++i)
        {
            fill();
            AllocationCounter::Scope scope;
            // Host automation arrives on the audio thread right before the block (VST3).
            params[37]->setValueNotifyingHost ((float) (i % 10) / 10.0f);
            params[226]->setValueNotifyingHost ((float) (i % 7) / 7.0f);
            processor->processBlock (stereo, midi);
            stereoCounts.push_back (scope.allocations());
        }
    });
    audio.join();

    processor->setPlayConfigDetails (2, 1, testRate, 5000);
    std::thread monoAudio ([&]
    {
        for (int i = 0; i < 3; ++i)
        {
            fill();
            AllocationCounter::Scope scope;
            processor->processBlock (mono, midi);
            monoCounts.push_back (scope.allocations());
        }
    });
    monoAudio.join();

    EXPECT_EQ (stereoCounts, std::vector<juce::uint64> (20, 0));
    EXPECT_EQ (monoCounts, std::vector<juce::uint64> (3, 0));
    processor->removeListener (&tap);
}
