// The first blocks after activation and after a state load: a host plays
// them in time like any other, so the largest of them is what decides a
// dropout. Each run makes a new instance (as inserting the plug-in does),
// activates it and times the first 100 blocks one by one; the state run then
// plays on a while and loads the state of another program with an edited
// sound (as opening a session does). Counters in microseconds of the
// thread's CPU time (wall time on a loaded machine is mostly the
// scheduler's): the largest block over all runs, and a steady block (the
// median of blocks 100 to 199) to set it against, with the largest of those
// (the machine's own noise), and the time of the host's call itself. Silent
// (as right after inserting or loading) and with a held note, each also with
// every control sent in the first block. 1024 samples at 44.1 kHz, a period
// of 23 ms.
#include "processor/ZalAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#include <sys/resource.h>
#include <memory>
#include <vector>

namespace
{
constexpr double firstBlocksRate = 44100.0;
constexpr int firstBlocksSize = 1024;
constexpr int firstBlocks = 100;

// The audio thread's own CPU time (its page faults included): on a shared
// machine a wall-clock figure mostly measures the other processes.
double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

// Page faults of the audio thread so far: the first touches of memory.
long threadPageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double largestOf (const std::vector<double>& times)
{
    return *std::max_element (times.begin(), times.end());
}

class Player;

struct Timings
{
    double largest = 0.0, largestSteady = 0.0, largestCall = 0.0;
    long firstFaults = 0;
    std::vector<double> steady;

    // The host's call, in the thread's CPU time.
    template <typename Call>
    void timeCall (Call&& call)
    {
        const auto start = threadCpuMicroseconds();
        call();
        largestCall = std::max (largestCall, threadCpuMicroseconds() - start);
    }

    // The first blocks (their largest, and the page faults since
    // `faultsBefore`), then a steady stretch to set them against.
    void playFirstAndSteady (Player& player, long faultsBefore);

    void addSteady (std::vector<double> blocks)
    {
        largestSteady = std::max (largestSteady, largestOf (blocks));
        steady.insert (steady.end(), blocks.begin(), blocks.end());
    }
    double steadyMedian()
    {
        if (steady.empty())
            return 0.0;
        std::nth_element (steady.begin(), steady.begin() + (long) steady.size() / 2, steady.end());
        return steady[steady.size() / 2];
    }
};

class Player
{
public:
    explicit Player (bool holdNote, bool waitForTables = true) : holdNote (holdNote)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<ZalAudioProcessor>();
        while (waitForTables && ! processor->isLoadingFinished())
            juce::Thread::sleep (2);
        processor->setPlayConfigDetails (2, 2, firstBlocksRate, firstBlocksSize);
    }

    void activate() { processor->prepareToPlay (firstBlocksRate, firstBlocksSize); }

    // Microseconds per block; a note (and breath) starts with the first.
    std::vector<double> play (int count)
    {
        std::vector<double> times;
        times.reserve ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            if (holdNote && ! noteStarted)
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
                noteStarted = true;
            }
            const auto start = threadCpuMicroseconds();
            processor->processBlock (buffer, midi);
            const auto end = threadCpuMicroseconds();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            midi.clear();
            times.push_back (end - start);
        }
        return times;
    }

    // What a DAW does when it inserts the plug-in or opens a session: every
    // control's value goes to the plug-in with the next block, through the
    // VST3 wrapper's path (the value, then its listeners, on the audio thread).
    void sendEveryControl()
    {
        for (auto* parameter : processor->getParameters())
        {
            const auto value = parameter->getValue();
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
        }
    }

    std::unique_ptr<ZalAudioProcessor> processor;

private:
    bool holdNote;
    bool noteStarted = false;
    juce::AudioBuffer<float> buffer { 2, firstBlocksSize };
    juce::MidiBuffer midi;
};

void Timings::playFirstAndSteady (Player& player, long faultsBefore)
{
    largest = std::max (largest, largestOf (player.play (firstBlocks)));
    firstFaults += threadPageFaults() - faultsBefore;
    addSteady (player.play (firstBlocks));
}

void report (benchmark::State& state, Timings& timings)
{
    state.counters["largest_first_block_us"] = timings.largest;
    state.counters["steady_block_us"] = timings.steadyMedian();
    // The same count of later blocks: what the machine's own noise gives.
    state.counters["largest_steady_block_us"] = timings.largestSteady;
    // The host's call itself (activation or state load), on its own thread.
    state.counters["largest_call_us"] = timings.largestCall;
    state.counters["page_faults_per_run"] = benchmark::Counter ((double) timings.firstFaults / (double) state.iterations());
}

void firstBlocksAfterActivation (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Timings timings;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto player = std::make_unique<Player> (state.range (0) != 0);
        state.ResumeTiming();
        const auto faults = threadPageFaults();
        timings.timeCall ([&] { player->activate(); });
        if (state.range (1) != 0)
            player->sendEveryControl();
        timings.playFirstAndSteady (*player, faults);
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    report (state, timings);
}

// A host activates a new instance at once: its first blocks run while the
// wave tables load (silent) and right after they are ready. The blocks are
// played until the tables are ready and 100 more.
void firstBlocksWhileTablesLoad (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Timings timings;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto player = std::make_unique<Player> (false, false);
        state.ResumeTiming();
        player->activate();
        while (! player->processor->isLoadingFinished())
            timings.largest = std::max (timings.largest, largestOf (player->play (1)));
        timings.playFirstAndSteady (*player, threadPageFaults());
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    report (state, timings);
}

void firstBlocksAfterStateLoad (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Program 11 with one value edited: the load selects a program and then
    // lays the edited sound over it.
    juce::MemoryBlock chunk;
    {
        Player source (false);
        source.processor->setCurrentProgram (11);
        source.processor->setParameterPlainValue (0, source.processor->getParameterPlainValue (0) > 0.5f ? 0.0f : 1.0f);
        source.processor->getStateInformation (chunk);
    }
    Timings timings;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto player = std::make_unique<Player> (state.range (0) != 0);
        player->activate();
        player->play (2 * firstBlocks);
        state.ResumeTiming();
        timings.timeCall ([&] { player->processor->setStateInformation (chunk.getData(), (int) chunk.getSize()); });
        if (state.range (1) != 0)
            player->sendEveryControl();
        timings.playFirstAndSteady (*player, threadPageFaults());
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    report (state, timings);
}
} // namespace

// First argument 0: silent; 1: a held note. Second: 1 when the first block
// carries every control's value, as a DAW sends them.
BENCHMARK (firstBlocksAfterActivation)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Iterations (10)->Unit (benchmark::kMillisecond);
BENCHMARK (firstBlocksWhileTablesLoad)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (firstBlocksAfterStateLoad)->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Iterations (10)->Unit (benchmark::kMillisecond);
