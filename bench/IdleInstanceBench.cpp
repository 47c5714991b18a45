// What idle instances cost the host's message thread: instances with no
// editor and nothing to hand over, while the message loop runs. The figure
// is the CPU time of the whole process (JUCE's timer thread and the message
// thread) per second of wall time: 0.01 is 1 % of a core. The run without
// instances gives the message loop's own cost, to be taken off.
#include "processor/ZalAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace
{
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

void idleInstancesMessageThread (benchmark::State& state)
{
    const int numInstances = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    std::vector<std::unique_ptr<ZalAudioProcessor>> instances;
    for (int i = 0; i < numInstances; ++i)
        instances.push_back (std::make_unique<ZalAudioProcessor>());
    for (auto& p : instances)
        while (! p->isLoadingFinished())
            juce::Thread::sleep (5);

    auto* messageManager = juce::MessageManager::getInstance();
    // Let the start-up work (posted notifications, first ticks) pass.
    messageManager->runDispatchLoopUntil (300);

    constexpr int sliceMs = 1000;
    double cpuTotal = 0.0, wallTotal = 0.0;
    for (auto _ : state)
    {
        const double cpu0 = processCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        messageManager->runDispatchLoopUntil (sliceMs);
        const double cpu = processCpuSeconds() - cpu0;
        cpuTotal += cpu;
        wallTotal += (juce::Time::getMillisecondCounterHiRes() - wall0) * 1.0e-3;
        state.SetIterationTime (cpu);
    }
    state.counters["core_share"] = cpuTotal / wallTotal;
    instances.clear();
}
} // namespace

// Zero instances: what the message loop costs by itself.
BENCHMARK (idleInstancesMessageThread)->Arg (0)->Arg (1)->Arg (16)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
