#pragma once

#include "engine/ZalCore.h"

#include <memory>

// An engine brought up the way the processor does it (construct, initialise,
// prepare, reset the voice), plus a stand-in for the render's event loop that
// needs no wave tables: apply the events due at each sample, then step the
// ramps.
struct EngineFixture
{
    explicit EngineFixture(double sampleRate = 44100.0)
        : engine(std::make_unique<ZalCore>())
    {
        engine->initialise();
        engine->prepare(sampleRate);
        engine->resetVoice();
    }

    ZalCore& core() { return *engine; }
    DspState& state() { return *engine->dspState; }

    // Runs the event and ramp part of one block of numSamples on this thread.
    void runEventBlock(int numSamples)
    {
        engine->beginAudioBlock();
        for (int n = 0; n < numSamples; ++n)
        {
            const unsigned due = n + 1 < numSamples ? static_cast<unsigned>(n) : ~0u;
            engine->processNoteEvents(due);
            engine->processDataEvents(due);
            engine->stepRamps();
        }
    }

    // Applies everything queued now and lets every ramp of up to `seconds` end.
    void settle(double seconds = 0.06)
    {
        const int total = static_cast<int>(seconds * engine->sampleRate) + 1;
        for (int done = 0; done < total; done += 512)
            runEventBlock(512);
    }

    std::unique_ptr<ZalCore> engine;
};
