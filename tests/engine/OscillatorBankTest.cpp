#include "RenderFixture.h"
#include "engine/OscillatorBank.h"

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <utility>

namespace
{
// A voice state with four sounding oscillators at different pitches and a
// bank over it; everything else as the engine leaves it after reset.
struct BankFixture
{
    RenderFixture fx { 48000.0 };
    DspState& s = fx.state();
    OscillatorBank bank;

    BankFixture()
    {
        for (int o = 0; o < 4; ++o)
        {
            s.oscSemi[o] = static_cast<float>(7 * o);
            s.oscTune[o] = 0.1f * static_cast<float>(o);
            s.oscSawLevel[o] = 1.0f;
            s.oscTriLevel[o] = 0.5f;
            s.oscPwmLevel[o] = 0.7f;
            s.noiseLevel[o] = 0.3f;
            s.oscPwmWidth[o] = 0.3f;
            s.oscWaveTable[o] = 2 + o;
            s.oscWaveGain[o] = 1.0f;
            s.oscOutput1[o] = 1.0f;
            s.oscOutput2[o] = o % 2 == 0 ? 1.0f : 0.0f;
        }
        s.pitch = 57.0f;
    }

    // One host sample of `steps` oversampled steps; the path sums.
    void runSample(float* path1, float* path2, int steps = 4, float inputLeft = 0.25f, float inputRight = -0.5f)
    {
        bank.refreshReadOutputs(s);
        bank.setUp(s, ZalCore::readyWaveTables(), fx.core().tables[ZalCore::noteIncrementTable],
                   fx.core().tables[ZalCore::fineTuneTable], steps, inputLeft, inputRight);
        for (int step = 0; step < steps; ++step)
            bank.step(s, path1[step], path2[step]);
    }
};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Points modulation sources at every oscillator, so that the bank computes
// every read on every lane: the reference the shortcuts must match.
void readEveryLane(BankFixture& f)
{
    for (int o = 0; o < 4; ++o)
        f.s.modSource1[o] = &f.s.oscOut[o];
}

// Runs two fixtures side by side; the number of path values that differ in
// any bit.
int pathDifferences(BankFixture& a, BankFixture& b, int samples, float inputLeft = 0.25f, float inputRight = -0.5f)
{
    int differences = 0;
    for (int sample = 0; sample < samples; ++sample)
    {
        float a1[4], a2[4], b1[4], b2[4];
        a.runSample(a1, a2, 4, inputLeft, inputRight);
        b.runSample(b1, b2, 4, inputLeft, inputRight);
        for (int k = 0; k < 4; ++k)
            differences += !sameBits(a1[k], b1[k]) || !sameBits(a2[k], b2[k]);
    }
    return differences;
}
}

// Guards the skipped table reads: an oscillator whose levels are zero or
// that feeds neither path is not read, and that must change nothing heard.
// Each case silences one lane in one way; the paths must equal, bit for bit,
// those of the same voice with every lane forced to be computed (modulation
// sources reading them all).
TEST(OscillatorBank, SkippedReadsChangeNothingHeard)
{
    struct Case
    {
        const char* name;
        void (*silence)(DspState&, int lane);
    };
    const Case cases[] = {
        { "no outputs", [](DspState& s, int o) { s.oscOutput1[o] = s.oscOutput2[o] = 0.0f; } },
        { "all levels zero",
          [](DspState& s, int o) { s.oscSawLevel[o] = s.oscTriLevel[o] = s.oscPwmLevel[o] = s.noiseLevel[o] = 0.0f; } },
        { "pulse only", [](DspState& s, int o) { s.oscSawLevel[o] = s.oscTriLevel[o] = 0.0f; } },
        { "pulse only everywhere",
          [](DspState& s, int) {
              for (int o = 0; o < 4; ++o)
                  s.oscSawLevel[o] = s.oscTriLevel[o] = 0.0f;
          } },
        { "waveform 2 only", [](DspState& s, int o) { s.oscSawLevel[o] = s.oscPwmLevel[o] = 0.0f; } },
        { "saw only", [](DspState& s, int o) { s.oscTriLevel[o] = s.oscPwmLevel[o] = 0.0f; } },
        { "noise only", [](DspState& s, int o) { s.oscSawLevel[o] = s.oscTriLevel[o] = s.oscPwmLevel[o] = 0.0f; } },
        { "no noise anywhere",
          [](DspState& s, int) {
              for (float& level : s.noiseLevel)
                  level = 0.0f;
          } },
        { "lo-fi noise nobody hears",
          [](DspState& s, int o) {
              for (float& level : s.noiseLevel)
                  level = 0.0f;
              s.noiseLoFi[o] = 0.6f;
          } },
        { "output 2 silent everywhere",
          [](DspState& s, int o) {
              for (float& output : s.oscOutput2)
                  output = 0.0f;
              s.oscOutput1[o] = 0.0f;
          } },
        { "the first two alone on output 1, nothing on output 2",
          [](DspState& s, int) {
              for (int o = 0; o < 4; ++o)
              {
                  s.oscOutput1[o] = o < 2 ? 1.0f : 0.0f;
                  s.oscOutput2[o] = 0.0f;
              }
          } },
        { "the first alone on each output, the others at minus zero",
          [](DspState& s, int o) {
              for (int other = 1; other < 4; ++other)
                  s.oscOutput1[other] = s.oscOutput2[other] = -0.0f;
              s.oscSawLevel[0] = o == 0 ? 0.0f : s.oscSawLevel[0];
          } },
        { "waveform 2 heard on output 2 alone",
          [](DspState& s, int o) {
              for (float& level : s.oscTriLevel)
                  level = 0.0f;
              s.oscTriLevel[o] = 0.5f;
              s.oscOutput1[o] = 0.0f;
              s.oscOutput2[o] = 1.0f;
          } },
        { "phase modulation", [](DspState& s, int o) { s.modFm[o] = 0.37f; } },
        { "external input", [](DspState& s, int o) { s.oscExtLeftGain[o] = 2.0f; s.oscExtRightGain[o] = 1.0f; } },
        { "external input unheard",
          [](DspState& s, int o) {
              s.oscExtLeftGain[o] = 2.0f;
              s.oscTriLevel[o] = 0.0f;
          } },
    };
    for (const Case& c : cases)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            BankFixture skipped, forced;
            c.silence(skipped.s, lane);
            c.silence(forced.s, lane);
            readEveryLane(forced);
            EXPECT_EQ(pathDifferences(skipped, forced, 300), 0) << c.name << ", oscillator " << lane + 1;
        }
    }
}

// Guards the shortcuts that assume finite values: an input that is not a
// number, infinite, or so large that its two channels overflow a sum must
// reach the paths exactly as when every read is computed, even on a lane
// nobody hears.
TEST(OscillatorBank, ExtremeInputsReachThePathsAsAlways)
{
    const float inputs[][2] = { { std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                { 0.0f, std::numeric_limits<float>::infinity() },
                                { 1.0e38f, 1.0e38f } };
    for (const auto& input : inputs)
    {
        BankFixture skipped, forced;
        // Waveform 2 heard nowhere, its inputs on an unheard lane.
        for (BankFixture* f : { &skipped, &forced })
        {
            for (float& level : f->s.oscTriLevel)
                level = 0.0f;
            f->s.oscOutput1[1] = f->s.oscOutput2[1] = 0.0f;
            f->s.oscExtLeftGain[1] = f->s.oscExtRightGain[1] = 2.0f;
        }
        readEveryLane(forced);
        EXPECT_EQ(pathDifferences(skipped, forced, 50, input[0], input[1]), 0) << input[0] << ", " << input[1];
    }
}

// Guards the deferred noise hold: after a stretch where nobody hears noise,
// noise that becomes audible (by a level or by a modulation source reading
// it) continues exactly where the generator would have been.
TEST(OscillatorBank, NoiseResumesWhereItWouldHaveBeen)
{
    BankFixture skipped, forced;
    readEveryLane(forced);
    // Lo-fi first, so that the hold counters hold fractions, then no lo-fi.
    for (BankFixture* f : { &skipped, &forced })
        for (int o = 0; o < 4; ++o)
            f->s.noiseLevel[o] = 0.0f, f->s.noiseLoFi[o] = 0.3f;
    ASSERT_EQ(pathDifferences(skipped, forced, 13), 0);
    for (BankFixture* f : { &skipped, &forced })
        for (float& lofi : f->s.noiseLoFi)
            lofi = 0.0f;
    ASSERT_EQ(pathDifferences(skipped, forced, 97), 0);

    // A source reads the noise: it must see the latest step's held value.
    skipped.s.modSource2[4] = &skipped.s.noiseOut[3];
    forced.s.modSource2[4] = &forced.s.noiseOut[3];
    skipped.bank.refreshReadOutputs(skipped.s);
    forced.bank.refreshReadOutputs(forced.s);
    EXPECT_TRUE(sameBits(skipped.s.noiseOut[3], forced.s.noiseOut[3]));
    for (int o = 0; o < 4; ++o)
        EXPECT_TRUE(sameBits(skipped.s.noiseHoldCounter[o], forced.s.noiseHoldCounter[o])) << "oscillator " << o + 1;

    // Silent again for a while, then heard through a level, with lo-fi hold.
    skipped.s.modSource2[4] = &skipped.s.modSink;
    forced.s.modSource2[4] = &forced.s.modSink;
    ASSERT_EQ(pathDifferences(skipped, forced, 51), 0);
    for (BankFixture* f : { &skipped, &forced })
    {
        f->s.noiseLevel[2] = 0.8f;
        f->s.noiseLoFi[2] = 0.3f;
    }
    EXPECT_EQ(pathDifferences(skipped, forced, 200), 0);
    for (int o = 0; o < 4; ++o)
        EXPECT_TRUE(sameBits(skipped.s.noiseHoldCounter[o], forced.s.noiseHoldCounter[o])) << "oscillator " << o + 1;
}

// Guards the phase modulation input: with it the paths must change (a
// shortcut that took the read position for the phase would leave them).
TEST(OscillatorBank, PhaseModulationMovesTheReads)
{
    BankFixture plain, modulated;
    for (float& fm : modulated.s.modFm)
        fm = 0.37f;
    EXPECT_GT(pathDifferences(plain, modulated, 50), 150);
}

// Guards the catch-up when a modulation source is pointed at an oscillator
// whose outputs were skipped: the first read must see the outputs of the
// latest step, as if they had been computed all along. Before that, either
// no source reads an oscillator, or one reads another oscillator (the bank
// then stores outputs, but not yet those of the unheard one).
TEST(OscillatorBank, NewlyReadOscillatorShowsItsLatestStep)
{
    for (const bool anotherRead : { false, true })
    {
        BankFixture skipped, forced;
        for (BankFixture* f : { &skipped, &forced })
            for (int o : { 2, 3 })
                f->s.oscOutput1[o] = f->s.oscOutput2[o] = 0.0f;
        if (anotherRead)
            skipped.s.modSource1[6] = &skipped.s.oscPwmOut[1];
        forced.s.modSource2[5] = &forced.s.oscSawOut[2];
        float p1[4], p2[4];
        for (int sample = 0; sample < 77; ++sample)
        {
            skipped.runSample(p1, p2);
            forced.runSample(p1, p2);
        }
        skipped.s.modSource1[3] = &skipped.s.oscTriOut[2];
        skipped.bank.refreshReadOutputs(skipped.s);
        for (const auto field : { &DspState::oscSawOut, &DspState::oscTriOut, &DspState::oscPwmOut,
                                  &DspState::noiseOut, &DspState::oscOut })
            EXPECT_TRUE(sameBits((skipped.s.*field)[2], (forced.s.*field)[2]))
                << (anotherRead ? "another read: " : "") << (skipped.s.*field)[2] << " " << (forced.s.*field)[2];
    }
}

// Guards the lanes' independence and the phase arithmetic: each lane's saw
// runs at its own pitch (a lane mix-up or a wrong wrap shows as a wrong
// cycle count), and phases stay within 0..1 at the highest pitch without
// oversampling.
TEST(OscillatorBank, EachLaneKeepsItsOwnPitch)
{
    BankFixture f;
    f.fx.core().prepare(192000.0);
    for (int o = 0; o < 4; ++o)
    {
        f.s.oscPhase[o] = 0.0f;
        f.s.oscSemi[o] = static_cast<float>(12 * o);
        f.s.oscTune[o] = 0.0f;
    }
    f.s.pitch = 45.0f; // 110 Hz, then 220, 440 and 880 Hz
    int wraps[4] = {};
    bool inRange = true;
    for (int sample = 0; sample < 192000; ++sample)
    {
        float p1[1], p2[1];
        f.runSample(p1, p2, 1);
        for (int o = 0; o < 4; ++o)
        {
            wraps[o] += f.s.oscWrapped[o] != 0;
            inRange = inRange && f.s.oscPhase[o] >= 0.0f && f.s.oscPhase[o] < 1.0f;
        }
    }
    for (int o = 0; o < 4; ++o)
        EXPECT_NEAR(wraps[o], 110 << o, 1) << "oscillator " << o + 1;
    EXPECT_TRUE(inRange);

    f.s.pitch = 400.0f; // clamps at the top of the table
    for (int sample = 0; sample < 1000; ++sample)
    {
        float p1[1], p2[1];
        f.runSample(p1, p2, 1);
        for (int o = 0; o < 4; ++o)
            inRange = inRange && f.s.oscPhase[o] >= 0.0f && f.s.oscPhase[o] < 1.0f && std::isfinite(p1[0]);
    }
    EXPECT_TRUE(inRange);
}

// Guards the reuse of the latest sample's set-up: a bank that has run for a
// while must follow a change of any input of the pitch or level arithmetic
// (or of the rate, which rewrites the tables in place, even at the same
// oversampling) exactly as a bank that computes everything afresh.
TEST(OscillatorBank, ReusedSetUpFollowsEveryChange)
{
    const std::pair<const char*, std::function<void(BankFixture&)>> changes[] = {
        { "pitch", [](BankFixture& f) { f.s.pitch = 57.5f; } },
        { "master pitch", [](BankFixture& f) { f.s.modMasterPitch = 0.25f; } },
        { "semitone", [](BankFixture& f) { f.s.oscSemi[2] = 3.0f; } },
        { "tune", [](BankFixture& f) { f.s.oscTune[3] = -0.05f; } },
        { "pitch modulation", [](BankFixture& f) { f.s.modPitch[1] = 1.0f / 128.0f; } },
        { "negative zero", [](BankFixture& f) { f.s.modPitch[0] = -0.0f; } },
        { "wave family", [](BankFixture& f) { f.s.oscWaveTable[0] = 9; } },
        { "rate, same oversampling", [](BankFixture& f) { f.fx.core().prepare(44100.0); } },
        { "rate and oversampling", [](BankFixture& f) { f.fx.core().prepare(96000.0); } },
        { "saw level", [](BankFixture& f) { f.s.oscSawLevel[1] = 0.0f; } },
        { "waveform 2 modulation", [](BankFixture& f) { f.s.modTriLevel[2] = 0.25f; } },
        { "pulse modulation", [](BankFixture& f) { f.s.modPwmLevel[0] = -0.5f; } },
        { "noise off", [](BankFixture& f) { for (float& level : f.s.noiseLevel) level = 0.0f; } },
        { "fourth noise modulation", [](BankFixture& f) { f.s.modNoiseLevel = 0.5f; } },
        { "lo-fi", [](BankFixture& f) { f.s.noiseLoFi[3] = 0.4f; } },
        { "fourth lo-fi modulation", [](BankFixture& f) { f.s.modOsc4PwmPhase = 0.2f; } },
        { "path 1", [](BankFixture& f) { f.s.oscOutput1[0] = 0.0f; } },
        { "path 2", [](BankFixture& f) { f.s.oscOutput2[1] = 1.0f; } },
        { "source reads", [](BankFixture& f) { f.s.modSource1[2] = &f.s.oscPwmOut[1]; } },
    };
    for (const auto& [name, change] : changes)
    {
        BankFixture f, reference;
        float p1[4], p2[4];
        for (BankFixture* g : { &f, &reference })
        {
            for (int sample = 0; sample < 20; ++sample)
                g->runSample(p1, p2);
            change(*g);
            g->runSample(p1, p2, g->fx.core().oversampling);
        }
        const int steps = f.fx.core().oversampling;
        const auto kept = std::make_unique<DspState>(f.s);
        OscillatorBank fresh;
        fresh.setUp(f.s, ZalCore::readyWaveTables(), f.fx.core().tables[ZalCore::noteIncrementTable],
                    f.fx.core().tables[ZalCore::fineTuneTable], steps, 0.25f, -0.5f);
        for (int o = 0; o < 4; ++o)
        {
            EXPECT_TRUE(sameBits(kept->oscIncrement[o], f.s.oscIncrement[o])) << name << ", oscillator " << o + 1;
            EXPECT_TRUE(sameBits(kept->oscPitch[o], f.s.oscPitch[o])) << name << ", oscillator " << o + 1;
            EXPECT_EQ(kept->oscPitchInt[o], f.s.oscPitchInt[o]) << name << ", oscillator " << o + 1;
        }
        EXPECT_TRUE(sameBits(kept->noteClockIncrement, f.s.noteClockIncrement)) << name;

        // The wave family reaches the sound only through the table read.
        const auto restart = [](BankFixture& g) { for (float& phase : g.s.oscPhase) phase = 0.0f; };
        restart(f);
        restart(reference);
        reference.bank = OscillatorBank {};
        float r1[4], r2[4];
        f.runSample(p1, p2, steps);
        reference.runSample(r1, r2, steps);
        for (int k = 0; k < steps; ++k)
            EXPECT_TRUE(sameBits(p1[k], r1[k]) && sameBits(p2[k], r2[k])) << name << ", step " << k;
        // What a modulation source reads.
        for (const auto field : { &DspState::oscSawOut, &DspState::oscTriOut, &DspState::oscPwmOut,
                                  &DspState::noiseOut, &DspState::oscOut })
            EXPECT_TRUE(sameBits((f.s.*field)[1], (reference.s.*field)[1])) << name << ", outputs";
    }
}
