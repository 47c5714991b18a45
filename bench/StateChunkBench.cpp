// How long the processor takes to refuse a 42 MB state chunk made from its
// own, the host's message thread waiting meanwhile. Milliseconds per call.
#include "processor/ZalAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
juce::MemoryBlock hugeChunk (const juce::MemoryBlock& own, int kind)
{
    constexpr size_t target = 42u * 1024u * 1024u;
    const auto* bytes = static_cast<const char*> (own.getData());
    juce::MemoryBlock chunk;
    if (kind == 0)
    {
        // The XML text grown to 42 MB, its length field following.
        const auto textEnd = own.getSize() - 1;
        chunk.append (bytes, textEnd);
        juce::MemoryBlock filler (target - own.getSize());
        std::memset (filler.getData(), ' ', filler.getSize());
        chunk.append (filler.getData(), filler.getSize());
        chunk.append (bytes + textEnd, 1);
    }
    else
    {
        // The length field says 42 MB; random bytes without a zero follow.
        chunk.append (bytes, own.getSize() - 1);
        juce::MemoryBlock noise (target - chunk.getSize());
        juce::Random random (42);
        auto* p = static_cast<juce::uint8*> (noise.getData());
        for (size_t i = 0; i < noise.getSize(); ++i)
            p[i] = (juce::uint8) (1 + random.nextInt (255));
        chunk.append (noise.getData(), noise.getSize());
    }
    const auto length = (juce::uint32) (chunk.getSize() - 8);
    std::memcpy (static_cast<char*> (chunk.getData()) + 4, &length, 4);
    return chunk;
}

void refuseHugeStateChunk (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    ZalAudioProcessor processor;
    juce::MemoryBlock own;
    processor.getStateInformation (own);
    const auto chunk = hugeChunk (own, (int) state.range (0));

    for (auto _ : state)
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}
} // namespace

// 0: grown XML text; 1: noise under a 42 MB length field.
BENCHMARK (refuseHugeStateChunk)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
