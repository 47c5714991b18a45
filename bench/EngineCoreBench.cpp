// Engine core: parameter dispatch and event draining.
#include "engine/ZalCore.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int coreBlockSize = 512;
constexpr double sampleRate = 48000.0;

// Reports CPU seconds spent per second of audio rendered.
void reportAudioRate(benchmark::State& state, double samplesPerIteration)
{
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(
        samplesPerIteration / sampleRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One full program applied through setParameter (about 400 events), then
// one idle block that drains them: the cost of a program change.
void BM_ProgramChange(benchmark::State& state)
{
    ZalCore core;
    core.initialise();
    core.prepare(sampleRate);
    std::vector<float> left(coreBlockSize), right(coreBlockSize);
    float* outputs[2] = { left.data(), right.data() };
    for (auto _ : state)
    {
        for (unsigned i = 0; i < 200; ++i)
            core.setParameter(i, core.getParameter(i));
        core.render(nullptr, outputs, coreBlockSize);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_ProgramChange);

// A wind player's controller stream (breath and vibrato every 1.3 ms, a knob
// moving) drained by idle blocks.
void BM_ControllerStreamIdle(benchmark::State& state)
{
    ZalCore core;
    core.initialise();
    core.prepare(sampleRate);
    std::vector<float> left(coreBlockSize), right(coreBlockSize);
    float* outputs[2] = { left.data(), right.data() };
    unsigned value = 0;
    core.beginAudioBlock();
    for (auto _ : state)
    {
        for (unsigned offset = 0; offset < coreBlockSize; offset += 64)
        {
            core.handleMidiMessage(0xB0, 2, value++ & 127, offset);
            core.handleMidiMessage(0xB0, 1, value & 127, offset);
        }
        core.setParameter(37, static_cast<float>(value % 10));
        core.render(nullptr, outputs, coreBlockSize);
    }
    reportAudioRate(state, coreBlockSize);
}
BENCHMARK(BM_ControllerStreamIdle);
}
