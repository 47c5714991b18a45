// The oscillator bank alone: CPU seconds per second of audio at 48 kHz with
// four-fold oversampling, with all four oscillators sounding every waveform,
// and with the default program's two saws.
#include "engine/OscillatorBank.h"
#include "engine/ZalCore.h"

#include <benchmark/benchmark.h>

namespace
{
// With everything false, oscillators 2 and 3 still pass through the bank but with all their levels
// at zero, so both runs step the same four lanes.
void runBank(benchmark::State& state, bool everything)
{
    ZalCore core;
    core.initialise();
    core.initWaveTables();
    // The loop hands readyWaveTables to the bank, so the run is skipped when the tables are not
    // ready.
    if (!ZalCore::wavesReady())
    {
        state.SkipWithError("wave tables unavailable");
        return;
    }
    core.prepare(48000.0);
    core.resetVoice();
    // Values go straight into the voice state instead of through setParameter, and only after
    // prepare and resetVoice, so neither call can overwrite them.
    DspState& s = *core.dspState;
    for (int o = 0; o < 4; ++o)
    {
        const bool on = everything || o < 2;
        s.oscSemi[o] = static_cast<float>(5 * o);
        s.oscSawLevel[o] = on ? 1.0f : 0.0f;
        s.oscTriLevel[o] = everything ? 0.5f : 0.0f;
        s.oscPwmLevel[o] = everything ? 0.5f : 0.0f;
        s.noiseLevel[o] = everything ? 0.2f : 0.0f;
        s.oscPwmWidth[o] = 0.3f;
        s.oscWaveTable[o] = 2;
        s.oscWaveGain[o] = 1.0f;
        s.oscOutput1[o] = on ? 1.0f : 0.0f;
    }
    s.pitch = 60.0f;
    OscillatorBank bank;
    constexpr int samples = 48000 / 100; // 10 ms
    float path1[4], path2[4];
    for (auto _ : state)
    {
        for (int n = 0; n < samples; ++n)
        {
            // Refresh and set-up run once per output sample and step four times, giving 480
            // set-ups and 1920 steps per iteration.
            bank.refreshReadOutputs(s);
            bank.setUp(s, ZalCore::readyWaveTables(), core.tables[ZalCore::noteIncrementTable],
                       core.tables[ZalCore::fineTuneTable], 4, 0.0f, 0.0f);
            for (int step = 0; step < 4; ++step)
                bank.step(s, path1[step], path2[step]);
            benchmark::DoNotOptimize(path1);
        }
    }
    // Each iteration stands for 480 / 48000 = 0.01 s of audio; if it took 0.1 ms of CPU, the
    // inverted rate would read 0.01.
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(
        samples / 48000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OscillatorBankFourLanes(benchmark::State& state) { runBank(state, true); }
void BM_OscillatorBankTwoSaws(benchmark::State& state) { runBank(state, false); }
}

BENCHMARK(BM_OscillatorBankFourLanes);
BENCHMARK(BM_OscillatorBankTwoSaws);
