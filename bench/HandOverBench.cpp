// How long a change made on another thread takes to reach the message
// thread's listeners while the instance is otherwise idle: a MIDI program
// change in an audio block on the audio thread, and host automation on the
// host's own thread. Wall milliseconds per hand-over (the hand-over timer's
// period bounds it on an idle machine).
#include "processor/ZalAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace
{
struct Watcher : ZalAudioProcessor::Listener
{
    std::atomic<int> programChanges { 0 }, modifiedTrue { 0 };
    void currentProgramChanged (int) override { ++programChanges; }
    void programModifiedStateChanged (bool modified) override
    {
        if (modified)
            ++modifiedTrue;
    }
};

// Runs the message loop until the counter moves; wall milliseconds, or -1.
double millisecondsUntilMoved (const std::atomic<int>& counter, int before)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (counter.load() == before)
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > 10000.0)
            return -1.0;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return juce::Time::getMillisecondCounterHiRes() - start;
}

void handOver (benchmark::State& state)
{
    const bool automation = state.range (0) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    while (! processor.isLoadingFinished())
        juce::Thread::sleep (5);
    processor.setPlayConfigDetails (2, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.setMidiProgramChangeFilter (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    Watcher watcher;
    processor.addListener (&watcher);

    int step = 0;
    for (auto _ : state)
    {
        ++step;
        double ms = -1.0;
        if (automation)
        {
            // A program freshly loaded is unmodified again, so each change is seen.
            processor.setCurrentProgram (step % 2);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            const int before = watcher.modifiedTrue.load();
            std::thread host ([&] { processor.getParameters()[37]->setValueNotifyingHost ((float) (step % 10) / 10.0f); });
            host.join();
            ms = millisecondsUntilMoved (watcher.modifiedTrue, before);
        }
        else
        {
            const int before = watcher.programChanges.load();
            std::thread audio ([&] {
                juce::AudioBuffer<float> buffer (2, 256);
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::programChange (1, 7 + step % 2), 0);
                processor.processBlock (buffer, midi);
            });
            audio.join();
            ms = millisecondsUntilMoved (watcher.programChanges, before);
        }
        if (ms < 0.0)
        {
            state.SkipWithError ("the change never reached the message thread");
            break;
        }
        state.SetIterationTime (ms * 1.0e-3);
    }
    processor.removeListener (&watcher);
}
} // namespace

// 0: a MIDI program change on the audio thread; 1: host automation.
BENCHMARK (handOver)->Arg (0)->Arg (1)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
