#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
struct AudioBuffers
{
    std::vector<float> left = std::vector<float>(256), right = std::vector<float>(256);
    float* channels[2] = { left.data(), right.data() };
};
}

// Guards against two threads feeding one single-producer ring: a control
// thread sets parameters while the audio thread queues controllers and
// renders. Run under ThreadSanitizer by test.sh; afterwards the voice holds
// the last value of each producer, whatever was dropped on the way.
TEST(ProducerThreads, ControlAndAudioThreadsFeedTheEngineTogether)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    std::atomic<bool> controlDone { false };

    std::thread audio([&] {
        AudioBuffers buffers;
        unsigned value = 0;
        while (!controlDone.load())
        {
            for (unsigned i = 0; i < 8; ++i)
                core.handleMidiMessage(0xB0, 2, value++ % 128, i * 30);
            core.render(nullptr, buffers.channels, 256);
        }
        // The last controller goes into a ring the renders have emptied: on
        // busy cores the control thread's burst may have left it full.
        for (int i = 0; i < 20; ++i)
            core.render(nullptr, buffers.channels, 256);
        core.handleMidiMessage(0xB0, 2, 127, 0);
        for (int i = 0; i < 20; ++i)
            core.render(nullptr, buffers.channels, 256);
    });

    for (int round = 0; round < 20000; ++round)
    {
        core.setParameter(129, static_cast<float>(round % 10));
        core.setParameter(37, static_cast<float>(round % 7));
        core.setParameter(90, static_cast<float>(round % 45));
    }
    core.setParameter(129, 4.0f);
    core.setParameter(37, 5.0f);
    core.setParameter(90, 29.0f);
    controlDone.store(true);
    audio.join();

    DspState& s = fx.state();
    EXPECT_NEAR(s.masterLevel, 0.4f, 1e-6f);
    EXPECT_NEAR(s.masterLevelSmoothed, 0.4f, 1e-6f);
    EXPECT_NEAR(s.filterCutoffSmoothed[0], 62.0f, 1e-4f);
    EXPECT_EQ(s.modDestination[1], &s.modFilterFrequency[1]);
    EXPECT_NEAR(s.breath, 127.0f * 128.0f / 16383.0f, 1e-6f);
    EXPECT_FALSE(core.isParameterResyncPending());
}

// Guards against an overflow leaving a ramp-only field wrong for good: the
// drops are counted, and the next render re-applies the stored program.
TEST(ProducerThreads, OverflowResyncsFromTheProgram)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    testing::internal::CaptureStdout(); // one "queue full" line per dropped ramp
    for (int i = 0; i < 9000; ++i)
        core.setParameter(1, static_cast<float>(i % 30)); // Osc1Semi: ramp only
    core.setParameter(1, 7.0f);
    core.setParameter(129, 2.0f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Note event queue full!!\n"), std::string::npos);
    EXPECT_GT(core.getDroppedEventCount(), 0u);
    EXPECT_TRUE(core.isParameterResyncPending());

    std::thread audio([&] {
        AudioBuffers buffers;
        for (int i = 0; i < 20; ++i)
            core.render(nullptr, buffers.channels, 256);
    });
    audio.join();
    EXPECT_FALSE(core.isParameterResyncPending());
    EXPECT_EQ(fx.state().oscSemi[0], 7.0f);
    EXPECT_NEAR(fx.state().masterLevelSmoothed, 0.2f, 1e-6f);
}

// Guards against a second consumer: once audio runs, applying a program on
// another thread leaves the values to the render instead of draining.
TEST(ProducerThreads, ApplyAllLeavesDrainingToTheRenderOnceAudioRuns)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    AudioBuffers buffers;
    std::thread([&] { core.render(nullptr, buffers.channels, 256); }).join();

    ZalProgram program = core.program;
    program.values[48] = 11.0f; // Filter3Stage: a target field
    core.setProgram(program);
    EXPECT_EQ(core.getParameter(48), 11.0f);
    EXPECT_EQ(fx.state().filter3Stages, 22);

    std::thread([&] { core.render(nullptr, buffers.channels, 256); }).join();
    EXPECT_EQ(fx.state().filter3Stages, 11);
}

// Guards against a program copy (a program change, a state save) reading the
// values plainly while host automation stores them on the audio thread: a
// data race that ThreadSanitizer reports (test.sh runs it there).
TEST(ProducerThreads, ProgramCopiesWhileAutomationStores)
{
    EngineFixture fx;
    ZalCore& core = fx.core();
    std::atomic<bool> stop { false };
    std::thread audio([&] {
        core.beginAudioBlock();
        for (int round = 0; !stop.load(); ++round)
            core.setParameter(129, static_cast<float>(round % 10));
    });
    const float before = core.getParameter(129);
    bool wholeValues = true;
    for (int i = 0; i < 2000; ++i)
    {
        ZalProgram copy = core.program;
        ZalProgram assigned;
        assigned = copy;
        const float v = assigned.values[129];
        wholeValues = wholeValues && (v == before || (v >= 0.0f && v <= 9.0f && v == std::floor(v)));
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(wholeValues);
}
