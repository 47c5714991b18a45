#include "engine/ZalCore.h"

#include <gtest/gtest.h>

#include <vector>

// Guards against sound, or lost events, before the wave tables exist: this
// process never builds them, so an active voice renders exact zeros and
// leaves its queued events for later.
TEST(SilenceBeforeTables, ActiveVoiceIsSilentAndKeepsItsEvents)
{
    ZalCore core;
    core.initialise();
    core.prepare(48000.0);
    core.resetVoice();
    ASSERT_FALSE(ZalCore::wavesReady());

    std::vector<float> l(256, 0.5f), r(256, 0.5f);
    float* outputs[2] = { l.data(), r.data() };
    core.beginAudioBlock();
    core.handleMidiMessage(0xB0, 2, 127, 0);
    core.handleMidiMessage(0x90, 64, 100, 0);
    core.setParameter(116, 5.0f);
    for (int block = 0; block < 4; ++block)
    {
        core.render(nullptr, outputs, 256);
        for (int n = 0; n < 256; ++n)
            ASSERT_TRUE(l[n] == 0.0f && r[n] == 0.0f) << n;
    }
    EXPECT_EQ(core.dspState->heldKeys, 0);
    EXPECT_EQ(core.dspState->transpose, 0.0f);
    EXPECT_EQ(core.dspState->breathTarget, 0.0f);

    // The queued note and values are still there for the first real block:
    // applied by hand here, as the render would once the tables are ready.
    core.processNoteEvents(255);
    core.processDataEvents(255);
    EXPECT_EQ(core.dspState->currentNote, 64);
    EXPECT_EQ(core.dspState->heldKeys, 1);
    EXPECT_EQ(core.dspState->transpose, 5.0f);
    EXPECT_NEAR(core.dspState->breathTarget, 127.0f * 128.0f / 16383.0f, 1e-6f);
}
