// CPU cost of the effects in 512-sample blocks (48 kHz unless the name ends
// in a rate), with parameters moving every block, alone, as the five-effect
// chain and behind the engine. cpu_s_per_audio_s is CPU seconds per second
// of audio; worst_block_us is the slowest single block and p99_block_us the
// 99th percentile (a 512-sample block lasts 10667 us at 48 kHz).
#include "effects/ZalChorus.h"
#include "effects/ZalDelay.h"
#include "effects/ZalPhaser.h"
#include "effects/ZalReverb.h"
#include "engine/ZalCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
    constexpr double defaultRate = 48000.0;
    constexpr int effectsBlockSize = 512;

    // One parameter to sweep. The pointer doesn't own the effect; it stays good while the Chain
    // lives, because the effects are separate heap objects that don't move when the vector grows.
    struct Moving
    {
        KdfxCore* effect;
        int index;
    };

    // What one benchmark measures. Effects run in vector order, each on the output of the one
    // before. The engine isn't owned and must outlive the run.
    struct Chain
    {
        std::vector<std::unique_ptr<KdfxCore>> effects;
        std::vector<Moving> moving;
        ZalCore* engine = nullptr; // renders the input when set, else noise
    };

    // A parameter sweeping slowly across its whole range, a new value every block.
    float sweep (const KdfxCore& effect, int index, long block)
    {
        // The row is used unchecked, so the index must be one the effect really has.
        const auto* row = effect.getParameterInfo (index);
        // Position swings between 0 and 1, and adding the index puts the parameters out of step
        // with each other. Block 0 with index 1 gives 0.5 + 0.5 * sin(1), about 0.92. A full swing
        // takes about 126 blocks, or 1.3 s at 48 kHz.
        const double position = 0.5 + 0.5 * std::sin ((double) block * 0.05 + index);
        return row->minimum + (float) position * (row->maximum - row->minimum);
    }

    void runBlocks (benchmark::State& state, Chain& chain, double rate = defaultRate)
    {
        // Rounded down: 48000 / 512 is 93.75, so an iteration runs 93 blocks, or 47616 samples, a
        // little under a second.
        const int blocksPerSecond = (int) (rate / effectsBlockSize);
        for (auto& effect : chain.effects)
        {
            effect->prepare (rate);
            effect->reset();
        }

        // One second of noise, generated outside the timing.
        std::vector<float> noiseLeft ((size_t) (blocksPerSecond * effectsBlockSize)), noiseRight (noiseLeft.size());
        // The fixed seed gives repeated runs the same input.
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (size_t i = 0; i < noiseLeft.size(); ++i)
        {
            noiseLeft[i] = noise (rng);
            noiseRight[i] = noise (rng);
        }

        std::vector<float> left (effectsBlockSize), right (effectsBlockSize);
        float* channels[2] = { left.data(), right.data() };

        // Counts on across iterations, so the sweeps continue smoothly while the noise starts
        // over.
        long block = 0;
        std::vector<double> blockTimes;
        // Room for 65536 blocks, about 704 iterations at 48 kHz, so that growing the vector rarely
        // adds to the measured loop.
        blockTimes.reserve (1 << 16);

        for (auto _ : state)
        {
            for (int b = 0; b < blocksPerSecond; ++b, ++block)
            {
                // The effects work in place and overwrite the buffers, so fresh input is copied in
                // for every block. The copy is outside the block times but inside the benchmark's
                // own CPU time.
                if (chain.engine == nullptr)
                {
                    std::copy_n (noiseLeft.begin() + b * effectsBlockSize, effectsBlockSize, left.begin());
                    std::copy_n (noiseRight.begin() + b * effectsBlockSize, effectsBlockSize, right.begin());
                }

                const auto start = std::chrono::steady_clock::now();
                if (chain.engine != nullptr)
                {
                    chain.engine->beginAudioBlock();
                    chain.engine->render (nullptr, channels, effectsBlockSize);
                }
                // Inside the timed span on purpose of the measurement: the cost of taking a new
                // parameter value counts towards the block.
                for (const auto& m : chain.moving)
                    m.effect->setParameter (m.index, sweep (*m.effect, m.index, block));
                for (auto& effect : chain.effects)
                    effect->process (channels, channels, effectsBlockSize);
                const auto end = std::chrono::steady_clock::now();

                blockTimes.push_back (std::chrono::duration<double, std::micro> (end - start).count());
                benchmark::DoNotOptimize (left.data());
            }
        }

        // Uses the samples really rendered, so the rounding of blocksPerSecond doesn't skew the
        // ratio. The rate flag divides this by CPU time and the invert flag turns it over: 10
        // iterations at 48 kHz are 9.92 s of audio, and 0.496 s of CPU for them reads 0.05.
        const double audioSeconds = (double) state.iterations() * blocksPerSecond * effectsBlockSize / rate;
        state.counters["cpu_s_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        // The worst block on a busy machine is mostly preemption; the 99th
        // percentile shows the effects' own spread.
        std::sort (blockTimes.begin(), blockTimes.end());
        state.counters["worst_block_us"] = blockTimes.empty() ? 0.0 : blockTimes.back();
        // The index stays below the size for any filled vector: 930 blocks give 920, which leaves
        // nine slower ones above it. An empty vector has no last element, hence the guards.
        state.counters["p99_block_us"] = blockTimes.empty() ? 0.0 : blockTimes[blockTimes.size() * 99 / 100];
    }

    template <typename Effect>
    void effectAlone (benchmark::State& state)
    {
        Chain chain;
        chain.effects.push_back (std::make_unique<Effect>());
        auto* effect = chain.effects.back().get();
        // Parameters 1 and 2 of the delay are fixed here and left out of the sweep below, which
        // would otherwise overwrite them from the first block. Parameter 0 is not swept for any
        // effect.
        if (auto* delay = dynamic_cast<ZalDelay*> (effect))
        {
            delay->setParameter (1, 2.0f);
            delay->setParameter (2, 8.0f);
        }
        for (int i = 1; i < effect->getNumParameters(); ++i)
            if (dynamic_cast<ZalDelay*> (effect) == nullptr || i > 2)
                chain.moving.push_back ({ effect, i });
        runBlocks (state, chain);
    }

    // Fills an empty chain. The effects must all be in place first, since the sweep list and the
    // delay settings address them by position.
    void buildFiveEffectChain (Chain& chain)
    {
        chain.effects.push_back (std::make_unique<ZalPhaser>());
        chain.effects.push_back (std::make_unique<ZalChorus>());
        chain.effects.push_back (std::make_unique<ZalDelay>());
        chain.effects.push_back (std::make_unique<ZalDelay>());
        chain.effects.push_back (std::make_unique<ZalReverb>());

        auto& fx = chain.effects;
        for (auto* delay : { fx[2].get(), fx[3].get() })
        {
            delay->setParameter (1, 2.0f); // both delays at 2 s
            delay->setParameter (2, 8.0f); // feedback on
        }

        // Ten parameters changing every block.
        chain.moving = { { fx[0].get(), 1 }, { fx[0].get(), 2 }, { fx[0].get(), 3 },
                         { fx[1].get(), 1 }, { fx[1].get(), 2 },
                         { fx[2].get(), 3 }, { fx[2].get(), 5 },
                         { fx[3].get(), 4 },
                         { fx[4].get(), 1 }, { fx[4].get(), 4 } };
    }

    void fiveEffectChain (benchmark::State& state)
    {
        Chain chain;
        buildFiveEffectChain (chain);
        runBlocks (state, chain, (double) state.range (0));
    }

    // The instrument's whole audio path: the engine holding a breath-driven
    // note (default program) in front of the chain.
    void engineAndChain (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        ZalCore core;
        core.initialise();
        core.initWaveTables();
        // Checked before the timed loop is reached; after SkipWithError the function has to return
        // without running it.
        if (! ZalCore::wavesReady())
        {
            state.SkipWithError ("wave tables unavailable");
            return;
        }
        core.prepare (rate);
        core.resetVoice();
        core.beginAudioBlock();
        // Controller 2 is MIDI breath, sent at 100 before note 60 starts. No note-off follows, so
        // the note is held for the whole run.
        core.handleMidiMessage (0xB0, 2, 100, 0);
        core.handleMidiMessage (0x90, 60, 100, 0);

        Chain chain;
        buildFiveEffectChain (chain);
        // core is declared before the chain and lives until this function returns, so the pointer
        // holds throughout runBlocks.
        chain.engine = &core;
        runBlocks (state, chain, rate);
    }
}

BENCHMARK (effectAlone<ZalPhaser>)->Name ("Effects/Phaser")->Unit (benchmark::kMillisecond);
BENCHMARK (effectAlone<ZalChorus>)->Name ("Effects/Chorus")->Unit (benchmark::kMillisecond);
BENCHMARK (effectAlone<ZalDelay>)->Name ("Effects/Delay2s")->Unit (benchmark::kMillisecond);
BENCHMARK (effectAlone<ZalReverb>)->Name ("Effects/Reverb")->Unit (benchmark::kMillisecond);
// Each Arg is a sample rate, read through state.range(0) and added to the printed name. A block
// lasts 10667 us at 48 kHz but only 2667 us at 192 kHz, so compare block times with the limit for
// their own rate.
BENCHMARK (fiveEffectChain)->Name ("Effects/FiveEffectChain")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);
BENCHMARK (engineAndChain)->Name ("Effects/EngineAndChain")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);
