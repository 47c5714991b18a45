#pragma once

#include "engine/OfflineRender.h"
#include "engine/ZalCore.h"
#include "support/Sanitizers.h"
#include "support/SharedWaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Signal measurements run ~100 times slower under ThreadSanitizer and test
// no concurrency (ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER skips them there).
#if defined(__SANITIZE_THREAD__)
constexpr bool threadSanitizerBuild = true;
#else
constexpr bool threadSanitizerBuild = false;
#endif

// An engine with the shared wave tables ready. The tables are built (or
// read from the cache in the test HOME) once per test run at 44100 Hz and
// shared by every engine of the process, as in the plug-in; the shared test
// claim keeps them loaded between tests.
struct RenderFixture
{
    explicit RenderFixture(double sampleRate = 44100.0)
        : engine(std::make_unique<ZalCore>()), rate(sampleRate)
    {
        engine->initialise();
        zal::test::sharedWaveTables();
        engine->initWaveTables();
        engine->prepare(sampleRate);
        engine->resetVoice();
    }

    ZalCore& core() { return *engine; }
    DspState& state() { return *engine->dspState; }

    // One oscillator with the waveform choice on output 1, wide-open
    // filters, no modulation, no exciter or enhancer colour: the voice as a
    // plain tone generator for measurements.
    void usePlainTone(float waveform)
    {
        ZalCore& c = *engine;
        for (unsigned i = 0; i < 200; ++i)
            c.setParameter(i, ZalCore::getParameterInfo(i)->defaultValue);
        for (int o = 0; o < 4; ++o)
        {
            c.setParameter(9 * o + 3, 0.0f); // saw level
            c.setParameter(9 * o + 7, 0.0f); // output 1
            c.setParameter(9 * o + 2, 0.0f); // tune
        }
        c.setParameter(4, 10.0f);          // OSC 1 TRI level (waveform 2 path)
        c.setParameter(130, waveform);     // OSC 1 Waveform 2
        c.setParameter(7, 1.0f);           // OSC 1 output 1
        c.setParameter(37, 10.0f);         // filter 1 cutoff wide open
        c.setParameter(38, 0.0f);
        c.setParameter(40, 0.0f);          // filter 1 breath
        c.setParameter(36, 0.0f);          // LPF24
        c.setParameter(87, 0.0f);          // slot 1 depth 0
        c.setParameter(47, 0.0f);          // filter 3 off
        c.setParameter(56, 0.0f);          // EG 1 attack
        c.setParameter(58, 10.0f);         // EG 1 sustain
    }

    // Note on with full breath, rendered for `seconds`.
    OfflineRender::Result playNote(int note, double seconds, int blockSize = 512)
    {
        std::vector<OfflineRender::Event> events;
        OfflineRender::Event breath;
        breath.kind = OfflineRender::Event::controller;
        breath.number = 2;
        breath.value = 127;
        events.push_back(breath);
        OfflineRender::Event on;
        on.kind = OfflineRender::Event::noteOn;
        on.number = note;
        on.value = 100;
        events.push_back(on);
        return OfflineRender::render(*engine, events, rate, seconds, blockSize);
    }

    std::unique_ptr<ZalCore> engine;
    double rate;
};

// Frequency from rising zero crossings (linear interpolation between the
// samples around each crossing), skipping the first `skipSeconds`.
inline double measureFrequency(const std::vector<float>& signal, double rate, double skipSeconds)
{
    const size_t start = static_cast<size_t>(skipSeconds * rate);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = start + 1; i < signal.size(); ++i)
    {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + signal[i - 1] / static_cast<double>(signal[i - 1] - signal[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}
