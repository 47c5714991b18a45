#include "ProcessorFixture.h"
#include "support/TestTransport.h"

#include <array>
#include <cstring>
#include <vector>

using namespace zaltest;

namespace
{
using LoopPoints = juce::AudioPlayHead::LoopPoints;
using Messages = std::vector<juce::MidiMessage>;

// The song loops from beat 8 to beat 12 (120 bpm at 48 kHz).
constexpr juce::int64 loopStart = 8 * (juce::int64) TestTransport::samplesPerBeat;
constexpr juce::int64 loopEnd = 12 * (juce::int64) TestTransport::samplesPerBeat;
const juce::Optional<LoopPoints> loopPoints = LoopPoints { 8.0, 12.0 };
// Blocks rolled before the jump: 43 ms, the output silent unless a note plays.
constexpr int leadBlocks = 8;
// After the jump: the controllers' smoothing has long ended when the notes come.
constexpr int noteBlock = 20;
constexpr int takeBlocks = 60;

// How the transport comes to the jump: where it starts rolling from a
// standstill, leadBlocks before the jump, where the jump lands, and what the
// host reports meanwhile.
struct Route
{
    const char* what;
    juce::int64 rollFrom;
    juce::int64 jumpTo;
    bool looping;
    juce::Optional<LoopPoints> loop;
    bool givesSamples = true, givesBeats = true;
};

const Route wrapAtBlockStart { "a wrap at a block's start", loopEnd - leadBlocks * testBlock, loopStart, true, loopPoints };

struct Take
{
    juce::AudioBuffer<float> audio; // from the jump's block on
    std::array<int, 6> meters {};   // the editor's controller meters after the jump's block
};

std::array<int, 6> metersOf (ZalAudioProcessor& processor)
{
    auto& e = processor.getEngine();
    return { e.breathMsb.load(), e.breathLsb.load(), e.vibratoValue.load(),
             e.glideValue.load(), e.glideSwitchValue.load(), e.pitchBendValue.load() };
}

const auto cc = [] (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); };
const auto bend = [] (int amount) { return juce::MidiMessage::pitchWheel (1, 8192 + amount); };

// What the song sends: `beforeJump` with the first block the transport
// rolls, `atJump` with the jump's block, and two legato notes (the glide
// heard) after it, with `withNotes`; noteFrom moves the notes (negative:
// before the jump, sounding through it).
struct Song
{
    std::vector<juce::MidiMessage> beforeJump, atJump, withNotes;
    int noteFrom = noteBlock;
};

// A glide that a glide controller speeds up, and vibrato on the pitch.
std::unique_ptr<ZalAudioProcessor> makeLoopingProcessor()
{
    auto processor = makeReadyProcessor();
    processor->setParameterPlainValue (parameterIndex ("GlideSpeed"), 5.0f);
    processor->setParameterPlainValue (parameterIndex ("GlideMidiEnabled"), 1.0f);
    processor->setParameterPlainValue (parameterIndex ("Mod4Source1"), 4.0f); // vibrato
    processor->setParameterPlainValue (parameterIndex ("Mod4Destination"), 1.0f); // master pitch
    processor->setParameterPlainValue (parameterIndex ("Mod4Depth"), 4.0f);
    return processor;
}

// The take of what follows the jump, and the meters right after it.
Take play (const Route& route, const Song& song)
{
    auto processor = makeLoopingProcessor();
    TestTransport transport;
    transport.rolling = true;
    transport.looping = route.looping;
    transport.loop = route.loop;
    transport.givesSamples = route.givesSamples;
    transport.givesBeats = route.givesBeats;
    transport.samples = route.rollFrom;
    processor->setPlayHead (&transport);

    Take take;
    take.audio.setSize (2, takeBlocks * testBlock);
    juce::AudioBuffer<float> buffer (2, testBlock);
    for (int b = -leadBlocks; b < takeBlocks; ++b)
    {
        juce::MidiBuffer midi;
        const auto add = [&midi] (const Messages& messages)
        {
            for (const auto& m : messages)
                midi.addEvent (m, 0);
        };
        if (b == -leadBlocks)
            add (song.beforeJump);
        if (b == 0)
        {
            transport.samples = route.jumpTo;
            add (song.atJump);
        }
        if (b == song.noteFrom)
        {
            add (song.withNotes);
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        }
        if (b == song.noteFrom + 10)
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
        buffer.clear();
        processor->processBlock (buffer, midi);
        transport.samples += testBlock;
        if (b == 0)
            take.meters = metersOf (*processor);
        if (b >= 0)
            for (int c = 0; c < 2; ++c)
                take.audio.copyFrom (c, b * testBlock, buffer, c, 0, testBlock);
    }
    processor->setPlayHead (nullptr);
    return take;
}

// The jump's destination reached by a locate from far away, with these
// controllers sent right there.
Take locateTo (const Route& route, const Messages& atJump, const Messages& withNotes)
{
    return play ({ "a locate", 3 * loopEnd, route.jumpTo, false, {} }, { {}, atJump, withNotes });
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

// Guards against a host's loop taken for a locate: at the wrap, in silence
// (43 ms), the controllers the player holds were put back where a fresh
// engine has them, and the loop's next pass played without them (the glide,
// the vibrato, the bend and the glide switch were gone one block after the
// wrap). One row a controller, held from before the wrap; the pass after the
// wrap must sound, and the meters read, as with the controller sent there.
TEST (LoopWrap, EachHeldControllerStaysAtAWrap)
{
    struct Row
    {
        const char* name;
        Messages held, withNotes;
    };
    const Row rows[] {
        { "glide (CC 5)", { cc (5, 127) }, { cc (2, 127) } },
        { "vibrato (CC 1)", { cc (1, 90) }, { cc (2, 127) } },
        { "pitch bend", { bend (3000) }, { cc (2, 127) } },
        { "glide switch (CC 65)", { cc (65, 0) }, { cc (2, 127), cc (5, 100) } },
        { "breath (CC 2)", { cc (2, 100) }, {} },
    };
    for (const auto& row : rows)
    {
        const auto expected = locateTo (wrapAtBlockStart, row.held, row.withNotes);
        ASSERT_GT (peak (expected.audio), 0.01f) << row.name;
        // Sent nowhere, the controller is heard missing.
        ASSERT_FALSE (sameBits (locateTo (wrapAtBlockStart, {}, row.withNotes).audio, expected.audio)) << row.name;

        const auto looped = play (wrapAtBlockStart, { row.held, {}, row.withNotes });
        EXPECT_TRUE (sameBits (looped.audio, expected.audio)) << row.name << ": the pass after the wrap sounds otherwise";
        EXPECT_EQ (looped.meters, expected.meters) << row.name;
    }
}

// Guards against a jump taken for the loop's wrap that is none, and a wrap
// missed for the way a host reports it. Vibrato, glide and bend held from
// before the jump, in silence: a wrap keeps them, wherever in a block it
// comes and whether or not the host gives its loop points; a locate (the
// host looping or not, back or forward, from inside the loop or to outside
// it) puts them where a fresh engine has them, as a start does.
TEST (LoopWrap, OnlyTheWrapKeepsTheControllers)
{
    const Messages held { cc (1, 90), cc (5, 127), bend (3000) };
    const Messages withNotes { cc (2, 127) };
    struct Row
    {
        Route route;
        bool keeps;
    };
    const Row rows[] {
        { wrapAtBlockStart, true },
        { { "a wrap inside a block (the block before ran 100 samples past the loop's end)",
            loopEnd - leadBlocks * testBlock + 100, loopStart + 100, true, loopPoints },
          true },
        { { "a wrap from a host that gives no loop points", loopEnd - leadBlocks * testBlock, loopStart, true, {} }, true },
        { { "a wrap reported in beats only", loopEnd - leadBlocks * testBlock, loopStart, true, loopPoints, false, true },
          true },
        { { "a wrap reported in samples only", loopEnd - leadBlocks * testBlock, loopStart, true, loopPoints, true, false },
          true },
        { { "a locate back, not looping", loopEnd - leadBlocks * testBlock, loopStart, false, {} }, false },
        { { "looping, a locate back to before the loop", loopEnd - leadBlocks * testBlock, loopStart - 24000, true, loopPoints },
          false },
        { { "looping, a locate back from the loop's middle to its start", loopStart + 2 * 24000, loopStart, true, loopPoints },
          false },
        { { "looping, a locate forward to the loop's start", loopStart - 2 * 24000, loopStart, true, loopPoints }, false },
    };
    for (const auto& row : rows)
    {
        const auto expected = locateTo (row.route, row.keeps ? held : Messages {}, withNotes);
        ASSERT_GT (peak (expected.audio), 0.01f) << row.route.what;
        const auto jumped = play (row.route, { held, {}, withNotes });
        EXPECT_TRUE (sameBits (jumped.audio, expected.audio))
            << row.route.what << ": the controllers should " << (row.keeps ? "stay" : "start afresh");
        EXPECT_EQ (jumped.meters, expected.meters) << row.route.what;
    }
}

// Guards against a wrap that restarts what sounds: with a note sounding
// through the loop's wrap nothing restarts, and the take is the one whose
// transport rolled on without the jump, bit for bit.
TEST (LoopWrap, AWrapWhileSoundPassesChangesNothing)
{
    const Song song { {}, {}, { cc (2, 127), cc (1, 90), cc (5, 127), bend (3000) }, -leadBlocks };
    const Route rollingOn { "rolling on", wrapAtBlockStart.rollFrom, loopEnd, false, {} };
    const auto expected = play (rollingOn, song);
    ASSERT_GT (peak (expected.audio), 0.01f);
    const auto looped = play (wrapAtBlockStart, song);
    EXPECT_TRUE (sameBits (looped.audio, expected.audio));
    EXPECT_EQ (looped.meters, expected.meters);
}
