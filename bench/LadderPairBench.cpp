// The two ladder filters alone: CPU seconds per second of audio at 48 kHz
// with four-fold oversampling, both filters resonant and fed a saw.
#include "engine/LadderPair.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
void BM_LadderPair(benchmark::State& state)
{
    auto s = std::make_unique<DspState>();
    std::memset(s.get(), 0, sizeof(DspState));
    const float g[2] = { 0.2f, 0.6f }, a[2] = { 1.0f, 1.2f }, q[2] = { 4.0f, 2.0f }, inputGain[2] = { 1.6f, 1.2f };
    LadderPair ladders;
    ladders.setUp(g, a, q, inputGain);
    constexpr int samples = 48000 / 100; // 10 ms
    float phase = 0.0f;
    for (auto _ : state)
    {
        for (int n = 0; n < samples; ++n)
        {
            LadderPair::State t = ladders.load(*s);
            for (int step = 0; step < 4; ++step)
            {
                phase = phase < 1.0f ? phase + 0.0015f : phase - 1.0f;
                ladders.step(t, *s, phase - 0.5f, 0.5f - phase);
            }
            ladders.store(t, *s);
        }
        benchmark::DoNotOptimize(s->filterLp24Out);
    }
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(
        samples / 48000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}

BENCHMARK(BM_LadderPair);
