#include "RenderFixture.h"

#include <array>
#include <functional>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;

// The default program (a free LFO on modulation slot 1) with the noise
// source and glide on: every source that runs on between notes.
void useDriftingProgram(ZalCore& engine)
{
    for (unsigned i = 0; i < 200; ++i)
        engine.setParameter(i, ZalCore::getParameterInfo(i)->defaultValue);
    engine.setParameter(32, 4.0f);  // OSC 4 noise level
    engine.setParameter(120, 5.0f); // glide speed
    engine.setParameter(88, 21.0f); // slot 2: LFO 1 (+-)
    engine.setParameter(90, 1.0f);  // on the master pitch
    engine.setParameter(91, 3.0f);
}

std::unique_ptr<ZalCore> makeEngine()
{
    auto engine = std::make_unique<ZalCore>();
    engine->initialise();
    zal::test::sharedWaveTables();
    engine->initWaveTables();
    engine->prepare(rate);
    engine->resetVoice();
    useDriftingProgram(*engine);
    return engine;
}

// Blocks rendered as a host's audio thread does: `atBlock` runs at the start
// of each (MIDI, a transport start), then the block renders.
std::vector<float> renderBlocks(ZalCore& engine, int blocks, const std::function<void(int)>& atBlock)
{
    std::vector<float> out;
    float left[blockSize], right[blockSize];
    float* outputs[2] = { left, right };
    for (int b = 0; b < blocks; ++b)
    {
        // Without inputs the engine reads its host input from the outputs.
        std::fill(left, left + blockSize, 0.0f);
        std::fill(right, right + blockSize, 0.0f);
        engine.beginAudioBlock();
        atBlock(b);
        engine.render(nullptr, outputs, blockSize);
        out.insert(out.end(), left, left + blockSize);
        out.insert(out.end(), right, right + blockSize);
    }
    return out;
}

// Vibrato and breath, a note, a legato note that glides, both let go.
void phrase(ZalCore& engine, int block, int firstNote)
{
    if (block == 0)
    {
        engine.handleMidiMessage(0xB0, 1, 90, 0);
        engine.handleMidiMessage(0xB0, 2, 110, 0);
        engine.handleMidiMessage(0x90, firstNote, 100, 0);
    }
    if (block == 20)
        engine.handleMidiMessage(0x90, firstNote + 5, 100, 17);
    if (block == 50)
    {
        engine.handleMidiMessage(0x80, firstNote, 0, 3);
        engine.handleMidiMessage(0x80, firstNote + 5, 0, 3);
    }
}

float peak(const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::abs(v));
    return p;
}
} // namespace

// Guards against a re-activation (prepare and voice reset) that leaves what
// was playing in the voice: a tail still counting, the noise generator's
// run-on state, the vibrato high-pass, a note's gate ramp. The same
// controllers and notes after it must sound as from a fresh engine.
TEST(VoiceRestart, ReactivationSoundsLikeAFreshEngine)
{
    auto fresh = makeEngine();
    auto used = makeEngine();
    // Cut off in the middle of a held, gliding note.
    renderBlocks(*used, 30, [&](int b) { phrase(*used, b, 57); });

    // Controllers first, as the host resends them, then silence, then the phrase.
    std::vector<OfflineRender::Event> events;
    for (auto [number, value] : { std::pair { 1, 90 }, std::pair { 2, 0 } })
    {
        OfflineRender::Event controller;
        controller.kind = OfflineRender::Event::controller;
        controller.number = number;
        controller.value = value;
        events.push_back(controller);
    }
    OfflineRender::Event breath;
    breath.kind = OfflineRender::Event::breathCurve;
    breath.time = 0.3;
    breath.endTime = 0.4;
    breath.endValue = 127;
    events.push_back(breath);
    for (auto [time, note] : { std::pair { 0.3, 62 }, std::pair { 0.5, 67 } })
    {
        OfflineRender::Event on;
        on.time = time;
        on.number = note;
        on.value = 100;
        events.push_back(on);
    }

    const auto expected = OfflineRender::render(*fresh, events, rate, 1.0, blockSize);
    const auto actual = OfflineRender::render(*used, events, rate, 1.0, blockSize);
    ASSERT_GT(peak(expected.left), 0.01f);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.right, expected.right);
}

// Guards against a transport start that leaves the voice and the free LFO as
// the time since activation and the notes before left them: the same song
// position must give the same take whatever came before, and a different
// position a different LFO phase.
TEST(VoiceRestart, TransportStartFollowsTheSongPosition)
{
    constexpr int64_t songSample = 123457;
    auto start = [&](ZalCore& engine, int blocksBefore, int64_t at)
    {
        renderBlocks(engine, blocksBefore, [](int) {});
        return renderBlocks(engine, 120, [&](int b) {
            if (b == 0)
                engine.restartAtSongPosition(at);
            phrase(engine, b, 62);
        });
    };

    auto fresh = makeEngine();
    const auto expected = start(*fresh, 10, songSample);
    ASSERT_GT(peak(expected), 0.01f);

    // Other notes, let go until the voice is idle, then a longer wait.
    auto used = makeEngine();
    renderBlocks(*used, 80, [&](int b) { phrase(*used, b, 50); });
    for (int b = 0; b < 2000 && used->dspState->tailSamplesLeft != 0; ++b)
        renderBlocks(*used, 1, [](int) {});
    ASSERT_EQ(used->dspState->tailSamplesLeft, 0);
    used->handleMidiMessage(0xB0, 1, 0, 0);
    used->handleMidiMessage(0xB0, 2, 0, 0);
    const auto actual = start(*used, 77, songSample);
    EXPECT_EQ(actual, expected);

    // Half an LFO period on, the LFO stands elsewhere.
    auto other = makeEngine();
    const int64_t halfPeriod = static_cast<int64_t>(0.5f / other->dspState->lfoIncrement[0]);
    EXPECT_NE(start(*other, 10, songSample + halfPeriod), expected);
}

// Guards against a transport start that restarts the LFOs or jumps the
// smoothers while the voice sounds (a click at the start; a host flipping
// its playing flag every block would click on every other block): against
// the same take without the starts, no bit may change, in the note, its
// release and its tail.
TEST(VoiceRestart, TransportStartWhileSoundingChangesNothing)
{
    constexpr int64_t songSample = 123457;
    auto standing = makeEngine();
    const auto expected = renderBlocks(*standing, 70, [&](int b) { phrase(*standing, b, 62); });
    ASSERT_GT(peak(expected), 0.01f);

    auto started = makeEngine();
    const auto actual = renderBlocks(*started, 70, [&](int b) {
        if (b % 2 == 1)
        {
            EXPECT_FALSE(started->restartAtSongPosition(songSample + 256 * b)) << "block " << b;
        }
        phrase(*started, b, 62);
    });
    EXPECT_EQ(actual, expected);
}

// Guards against a start or jump that keeps a controller the last roll left:
// a host resends none there (Ardour 7.3 neither at a locate nor at an
// export's start), so each must start where a fresh engine has it, or the
// take depends on what played before. One row a controller, set before the
// start; `after` goes with the take, so that the row's controller is heard.
TEST(VoiceRestart, ControllersStartWhereAFreshEngineHasThem)
{
    using Message = std::array<unsigned, 3>;
    struct Row
    {
        const char* name;
        std::vector<Message> before, after;
    };
    const Row rows[] = {
        { "breath", { { 0xB0, 2, 100 } }, {} },
        { "breath fine part", { { 0xB0, 34, 127 } }, {} },
        { "vibrato", { { 0xB0, 1, 120 } }, {} },
        { "glide", { { 0xB0, 5, 127 } }, {} },
        { "glide switch", { { 0xB0, 65, 0 } }, { { 0xB0, 5, 100 } } },
        { "pitch bend", { { 0xE0, 0, 100 } }, {} },
    };
    constexpr int64_t songSample = 123457;
    // Vibrato on pitch, so that it is heard.
    const auto makeVibratoEngine = []
    {
        auto engine = makeEngine();
        engine->setParameter(96, 4.0f); // slot 4: vibrato raw
        engine->setParameter(98, 1.0f); // on the master pitch
        engine->setParameter(99, 4.0f);
        return engine;
    };
    const auto take = [&](ZalCore& engine, const Row& row)
    {
        return renderBlocks(engine, 90, [&](int b) {
            if (b == 0)
            {
                engine.restartAtSongPosition(songSample);
                for (const auto& m : row.after)
                    engine.handleMidiMessage(m[0], m[1], m[2], 0);
            }
            phrase(engine, b, 62);
        });
    };

    for (const auto& row : rows)
    {
        auto fresh = makeVibratoEngine();
        const auto expected = take(*fresh, row);
        ASSERT_GT(peak(expected), 0.01f) << row.name;

        auto used = makeVibratoEngine();
        renderBlocks(*used, 4, [&](int b) {
            if (b == 0)
                for (const auto& m : row.before)
                    used->handleMidiMessage(m[0], m[1], m[2], 0);
        });
        EXPECT_EQ(take(*used, row), expected) << row.name;
    }

    // The editor's controller meters read what a fresh engine shows.
    const auto meters = [](const ZalCore& engine)
    {
        return std::array<int, 6> { engine.breathMsb.load(), engine.breathLsb.load(), engine.vibratoValue.load(),
                                    engine.glideValue.load(), engine.glideSwitchValue.load(), engine.pitchBendValue.load() };
    };
    auto used = makeEngine();
    renderBlocks(*used, 1, [&](int) {
        for (const auto& row : rows)
            for (const auto& m : row.before)
                used->handleMidiMessage(m[0], m[1], m[2], 0);
    });
    used->beginAudioBlock();
    ASSERT_TRUE(used->restartAtSongPosition(songSample));
    EXPECT_EQ(meters(*used), meters(*makeEngine()));
}

// Guards against a loop's wrap that keeps the vibrato controller's value but
// not what the voice made of it: the vibrato's high-pass started again from
// rest, and the first note after the wrap swooped in pitch where playing on
// gives none. Held through a note, its release and the rest that follows,
// the vibrato moves the next note as if the transport had not wrapped.
TEST(VoiceRestart, AWrapKeepsWhatTheVoiceMadeOfTheControllers)
{
    constexpr int64_t songSample = 123457;
    const auto vibratoOfNextNote = [&](ZalCore::HeldControllers* restart)
    {
        auto engine = makeEngine();
        renderBlocks(*engine, 80, [&](int b) { phrase(*engine, b, 57); });
        for (int b = 0; b < 2000 && engine->dspState->tailSamplesLeft != 0; ++b)
            renderBlocks(*engine, 1, [](int) {});
        EXPECT_EQ(engine->dspState->tailSamplesLeft, 0);
        std::vector<float> vibrato;
        renderBlocks(*engine, 20, [&](int b) {
            if (b == 0 && restart != nullptr)
            {
                EXPECT_TRUE(engine->restartAtSongPosition(songSample, *restart));
                // At a locate the song sends the vibrato again.
                if (*restart == ZalCore::HeldControllers::reset)
                    engine->handleMidiMessage(0xB0, 1, 90, 0);
            }
            if (b == 1)
                engine->handleMidiMessage(0x90, 62, 100, 0);
            if (b > 1)
                vibrato.push_back(engine->dspState->vibrato);
        });
        return vibrato;
    };
    const auto playingOn = vibratoOfNextNote(nullptr);
    auto keep = ZalCore::HeldControllers::keep;
    EXPECT_EQ(vibratoOfNextNote(&keep), playingOn);
    // Started from rest, the same vibrato swoops.
    auto reset = ZalCore::HeldControllers::reset;
    const auto afresh = vibratoOfNextNote(&reset);
    EXPECT_GT(std::abs(afresh.front()), 10.0f * std::abs(playingOn.front()));
}

// Guards against modulation that keeps the phase of wherever the transport
// started when it rolled silently into the song (as an export's pre-roll
// does): started that far before the song's position and rolled silently up
// to it, the engine plays the take of a start right there, whatever the
// lead-in's length, also when the LFO's rate changes during the lead-in.
TEST(VoiceRestart, ASilentLeadInChangesNoBitOfTheSong)
{
    constexpr int64_t songSample = 123457;
    const auto play = [](ZalCore& engine) { return renderBlocks(engine, 120, [&](int b) { phrase(engine, b, 62); }); };
    // The lead-in in blocks of up to 256 samples.
    const auto leadIn = [](ZalCore& engine, int samples, const std::function<void()>& atStart)
    {
        float left[blockSize], right[blockSize];
        float* outputs[2] = { left, right };
        for (int done = 0; done < samples;)
        {
            const int n = std::min(blockSize, samples - done);
            std::fill(left, left + n, 0.0f);
            std::fill(right, right + n, 0.0f);
            engine.beginAudioBlock();
            if (done == 0)
                atStart();
            engine.render(nullptr, outputs, n);
            done += n;
        }
    };

    struct Row
    {
        int samples;
        float lfoSpeed; // LFO 1 Speed set at the lead-in's start
    };
    for (const auto& row : { Row { 1, 0.0f }, Row { 63, 0.0f }, Row { 64, 0.0f }, Row { 100, 0.0f },
                             Row { 768, 0.0f }, Row { 5000, 0.0f }, Row { 768, 3.3f } })
    {
        auto there = makeEngine();
        if (row.lfoSpeed > 0.0f)
            there->setParameter(79, row.lfoSpeed);
        renderBlocks(*there, 10, [](int) {});
        there->beginAudioBlock();
        ASSERT_TRUE(there->restartAtSongPosition(songSample));
        const auto expected = play(*there);
        ASSERT_GT(peak(expected), 0.01f);

        auto before = makeEngine();
        renderBlocks(*before, 10, [](int) {});
        before->beginAudioBlock();
        ASSERT_TRUE(before->restartAtSongPosition(songSample - row.samples));
        leadIn(*before, row.samples, [&] {
            if (row.lfoSpeed > 0.0f)
                before->setParameter(79, row.lfoSpeed);
        });
        EXPECT_EQ(play(*before), expected) << "a lead-in of " << row.samples << " samples"
                                           << (row.lfoSpeed > 0.0f ? ", the LFO's rate changed in it" : "");
    }
}

// Guards against LFOs placed by the song position while the voice sounds (a
// step in the modulation, however small): after a start at a song position,
// the take with the transport rolling on is the take of one whose transport
// stopped right after the start, bit for bit, through the notes, their
// release and the tail.
TEST(VoiceRestart, FollowingTheSongChangesNothingWhileTheVoiceSounds)
{
    constexpr int64_t songSample = 123457;
    const auto take = [&](bool rollOn)
    {
        auto engine = makeEngine();
        return renderBlocks(*engine, 120, [&](int b) {
            if (b == 0)
            {
                engine->restartAtSongPosition(songSample);
                if (!rollOn)
                    engine->leaveSongPosition();
            }
            phrase(*engine, b, 62);
        });
    };
    const auto stopped = take(false);
    ASSERT_GT(peak(stopped), 0.01f);
    EXPECT_EQ(take(true), stopped);
}
