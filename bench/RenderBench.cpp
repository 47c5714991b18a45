// Voice render: CPU seconds per second of audio for a held note.
#include "FactorySounds.h"
#include "engine/ParameterTable.h"
#include "engine/ZalCore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int renderBlockSize = 512;

// Breath (controller 2) goes in ahead of the note-on, both at offset 0. No note-off follows, so
// the note stays held through every timed block.
void holdNote(ZalCore& core)
{
    core.beginAudioBlock();
    core.handleMidiMessage(0xB0, 2, 100, 0);
    core.handleMidiMessage(0x90, 60, 100, 0);
}

// Every oscillator sounding with sync, pulse and noise, both filters near
// self-oscillation, filter 3 on, all eight slots modulating, exciter and
// enhancer in.
void useWorstCase(ZalCore& core)
{
    // Each oscillator owns nine consecutive parameters, so o = 3 sets its saw at 9 * 3 + 3 = 30.
    // Oscillator 0 keeps sync off.
    for (int o = 0; o < 4; ++o)
    {
        core.setParameter(9 * o + 0, o > 0 ? 1.0f : 0.0f);  // sync
        core.setParameter(9 * o + 3, 8.0f);                 // saw
        core.setParameter(9 * o + 4, 6.0f);                 // waveform 2
        core.setParameter(9 * o + 5, 5.0f);                 // pulse / noise
        core.setParameter(9 * o + 7, 1.0f);
        core.setParameter(9 * o + 8, 1.0f);
        core.setParameter(130 + o, 10.0f + o);              // stored waveforms
    }
    core.setParameter(38, 9.5f);
    core.setParameter(43, 9.5f);
    core.setParameter(46, 2.0f);
    core.setParameter(47, 1.0f);
    core.setParameter(51, 5.0f);
    // Each slot takes four consecutive parameters from 84 on: m = 0 writes 84 to 87 and m = 7
    // writes 112 to 115. The first three values differ from slot to slot.
    for (int m = 0; m < 8; ++m)
    {
        core.setParameter(84 + 4 * m, static_cast<float>(20 + m));
        core.setParameter(85 + 4 * m, static_cast<float>(1 + m));
        core.setParameter(86 + 4 * m, static_cast<float>(3 + 5 * m));
        core.setParameter(87 + 4 * m, 3.0f);
    }
    core.setParameter(124, 5.0f);
    core.setParameter(127, 5.0f);
}

// A typical factory lead: "Breath Lead" as the factory bank holds it.
bool useFactoryLead(ZalCore& core)
{
    for (const FactorySound& sound : factorySounds())
    {
        if (std::strcmp(sound.name, "Breath Lead") != 0)
            continue;
        for (const auto& [identifier, value] : sound.values)
        {
            // An identifier that the parameter table lacks gives a negative index and is skipped,
            // since the cast to unsigned would turn it into a huge one. Parameters the sound does
            // not list keep their present values.
            const int index = ZalParameters::findIndex(identifier);
            if (index >= 0)
                core.setParameter(static_cast<unsigned>(index), value);
        }
        return true;
    }
    return false;
}

enum class Sound { defaults, worstCase, factoryLead };

// The sound is set after prepare and resetVoice and before the note, so the note starts with it in
// place. Sound::defaults changes no parameter.
void renderHeldNote(benchmark::State& state, double rate, Sound sound)
{
    ZalCore core;
    core.initialise();
    core.initWaveTables();
    if (!ZalCore::wavesReady())
    {
        state.SkipWithError("wave tables unavailable");
        return;
    }
    core.prepare(rate);
    core.resetVoice();
    if (sound == Sound::worstCase)
        useWorstCase(core);
    // Without this check a renamed factory sound would leave the default sound to be measured
    // under the lead's name.
    if (sound == Sound::factoryLead && !useFactoryLead(core))
    {
        state.SkipWithError("no such factory sound");
        return;
    }
    holdNote(core);
    std::vector<float> left(renderBlockSize), right(renderBlockSize);
    float* outputs[2] = { left.data(), right.data() };
    for (auto _ : state)
    {
        // No block is rendered ahead of the loop, so the note's start falls inside the
        // measurement.
        core.render(nullptr, outputs, renderBlockSize);
        benchmark::DoNotOptimize(left.data());
    }
    // The block length is fixed, so an iteration covers less audio at higher rates: 512 / 48000 is
    // about 10.7 ms, 512 / 192000 about 2.7 ms. Dividing by the rate keeps the figures comparable.
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter(
        renderBlockSize / rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Reported beside the cost because rates can only be compared fairly with the oversampling
    // factor known.
    state.counters["oversampling"] = core.oversampling;
}

void BM_RenderDefault(benchmark::State& state) { renderHeldNote(state, static_cast<double>(state.range(0)), Sound::defaults); }
void BM_RenderWorstCase(benchmark::State& state) { renderHeldNote(state, static_cast<double>(state.range(0)), Sound::worstCase); }
void BM_RenderFactoryLead(benchmark::State& state)
{
    renderHeldNote(state, static_cast<double>(state.range(0)), Sound::factoryLead);
}
}

BENCHMARK(BM_RenderDefault)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(BM_RenderWorstCase)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(BM_RenderFactoryLead)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
