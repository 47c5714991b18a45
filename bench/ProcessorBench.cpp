// The whole audio callback: MIDI, voice, five effects, clipping and the tap.
// CPU seconds per second of audio for a held note with breath.
#include "processor/ZalAudioProcessor.h"
#include "tests/support/TestTransport.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double processorRate = 48000.0;

void processorBlock (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const int numOutputs = (int) state.range (1);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    while (! processor.isLoadingFinished())
        juce::Thread::sleep (5);
    processor.setPlayConfigDetails (2, numOutputs, processorRate, block);
    processor.prepareToPlay (processorRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);
    midi.clear();

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (
        block / processorRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The block in which the host's transport starts, after one standing, with
// the voice silent: the voice starts afresh and (range 0 = 1, the output
// quiet for long enough) the effects' lines are cleared.
void transportStartBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    while (! processor.isLoadingFinished())
        juce::Thread::sleep (5);
    constexpr int block = 256;
    processor.setPlayConfigDetails (2, 2, processorRate, block);
    processor.prepareToPlay (processorRate, block);
    TestTransport transport;
    transport.samples = 96000;
    processor.setPlayHead (&transport);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int standingBlocks = state.range (0) == 1 ? (int) (4.0 * processorRate / block) : 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        transport.rolling = false;
        for (int b = 0; b < standingBlocks; ++b)
            processor.processBlock (buffer, midi);
        transport.rolling = true;
        state.ResumeTiming();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    processor.setPlayHead (nullptr);
}
// Blocks of 256 with the host's transport rolling on after a start in
// silence, the modulation following the song: range 0 = the voice resting,
// 1 = a held note with breath. CPU seconds per second of audio.
void rollingBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    while (! processor.isLoadingFinished())
        juce::Thread::sleep (5);
    constexpr int block = 256;
    processor.setPlayConfigDetails (2, 2, processorRate, block);
    processor.prepareToPlay (processorRate, block);
    TestTransport transport;
    transport.rolling = true;
    transport.samples = 96000;
    processor.setPlayHead (&transport);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    if (state.range (0) == 1)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    }
    processor.processBlock (buffer, midi);
    midi.clear();
    for (auto _ : state)
    {
        transport.samples += block;
        buffer.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    processor.setPlayHead (nullptr);
    state.counters["cpu_s_per_audio_s"] = benchmark::Counter (
        block / processorRate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processorBlock)->Args ({ 256, 2 })->Args ({ 64, 2 })->Args ({ 4096, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (transportStartBlock)->Arg (0)->Arg (1)->Iterations (50)->Unit (benchmark::kMicrosecond);
BENCHMARK (rollingBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
