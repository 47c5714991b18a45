#include "ProcessorFixture.h"

#include "support/AllocationCounter.h"
#include "support/TestTransport.h"

#include <atomic>
#include <thread>
#include <vector>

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

// Guards against the audio callback allocating through the C allocator or
// taking a lock: with all five effects running, after a program change, and
// on the first block of a thread that never rendered before (a host's process
// graph moves plug-ins between worker threads), with host automation arriving
// on that thread before the block.
TEST (Allocation, ProcessBlockNeitherAllocatesNorLocksOnAnyThread)
{
    if (! AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build";

    auto processor = makeReadyProcessor (true);
    auto& params = processor->getParameters();
    for (int e = 0; e < ZalAudioProcessor::numEffects; ++e)
    {
        processor->setFxBypass (e, false);
        const auto base = processor->getFxParameterBaseIndex (processor->getEffect (e).name);
        ASSERT_GE (base, 0);
        params[base]->setValueNotifyingHost (0.0f); // the effect's own Bypass off
    }
    processor->applyPendingChanges();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    auto fill = [&midi]
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 10);
        midi.addEvent (juce::MidiMessage::noteOff (1, 62), 400);
    };
    struct Counts { juce::uint64 allocations, deallocations, locks; bool operator== (const Counts&) const = default; };
    auto block = [&] (int automation)
    {
        fill();
        // What the host's automation runs, less JUCE's own listener locks.
        params[37]->setValue ((float) (automation % 10) / 10.0f);
        params[210]->setValue ((float) (automation % 7) / 7.0f);
        AllocationCounter::Scope scope;
        processor->parameterValueChanged (37, params[37]->getValue());
        processor->parameterValueChanged (210, params[210]->getValue());
        processor->processBlock (buffer, midi);
        return Counts { scope.allocations(), scope.deallocations(), scope.locks() };
    };

    std::vector<Counts> counts;
    counts.reserve (64);
    std::thread ([&] { block (0); for (int i = 1; i < 10; ++i) counts.push_back (block (i)); }).join();

    // A program change on the message thread, then blocks that play it.
    processor->setCurrentProgram (5);
    std::thread ([&] { for (int i = 0; i < 10; ++i) counts.push_back (block (i)); }).join();

    // Each first block of a fresh thread counts too. The threads stay alive
    // until the end, so none takes over an earlier one's identity.
    std::atomic<bool> release { false };
    std::vector<std::thread> fresh;
    for (int t = 0; t < 5; ++t)
    {
        std::atomic<bool> done { false };
        fresh.emplace_back ([&, t]
        {
            counts.push_back (block (t));
            done = true;
            while (! release)
                std::this_thread::yield();
        });
        while (! done)
            std::this_thread::yield();
    }
    release = true;
    for (auto& thread : fresh)
        thread.join();

    EXPECT_EQ (counts.size(), 24u);
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ (counts[i], (Counts { 0, 0, 0 })) << "block " << i << ": " << counts[i].allocations << " allocations, "
                                                      << counts[i].deallocations << " frees, " << counts[i].locks << " locks";
}

// Guards against a start of the host's transport, or a jump of its position
// while it rolls (a locate or a loop's wrap), allocating or locking on the
// audio thread: the voice and the effects take up the song position there,
// silent (the voice starts afresh) and sounding.
TEST (Allocation, TransportStartNeitherAllocatesNorLocks)
{
    if (! AllocationCounter::isCounting())
        GTEST_SKIP() << "sanitizer build";

    auto processor = makeReadyProcessor (true);
    TestTransport transport;
    transport.loop = juce::AudioPlayHead::LoopPoints { 0.0, 8.0 };
    processor->setPlayHead (&transport);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (64);
    struct Counts { juce::uint64 allocations, deallocations, locks; bool operator== (const Counts&) const = default; };
    std::vector<Counts> counts;
    counts.reserve (16);
    std::thread ([&]
    {
        processor->processBlock (buffer, midi);
        for (int i = 0; i < 16; ++i)
        {
            midi.clear();
            if (i == 8)
                midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 0);
            // Rolling through the first blocks, every block a jump; then
            // looping over the first four seconds, with a wrap in silence.
            transport.rolling = i % 2 == 1 || i < 6;
            transport.samples = 48000 * (i % 5);
            transport.looping = i >= 4;
            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            counts.push_back ({ scope.allocations(), scope.deallocations(), scope.locks() });
        }
    }).join();
    processor->setPlayHead (nullptr);

    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ (counts[i], (Counts { 0, 0, 0 })) << "block " << i << ": " << counts[i].allocations << " allocations, "
                                                      << counts[i].deallocations << " frees, " << counts[i].locks << " locks";
}
