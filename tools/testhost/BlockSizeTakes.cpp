#include "tools/testhost/BlockSizeTakes.h"

#include "tests/support/TestTransport.h"
#include "tools/testhost/PluginHost.h"
#include "tools/testhost/Takes.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
constexpr int largestBlock = 4096;

struct SongEvent
{
    int sample;
    juce::MidiMessage message;
};

// Notes at odd samples (a legato change, releases, notes after silence),
// the breath set at odd samples while the voice rests; then the effects'
// tails. JUCE 7.0.5's VST3 hosting turns a controller (breath, the bend)
// into a parameter change at its block's start: moved while the voice
// sounds, it would move with the block size in this host alone.
std::vector<SongEvent> oddSong()
{
    using M = juce::MidiMessage;
    return { { 1237, M::controllerEvent (1, 2, 90) },        { 4321, M::noteOn (1, 62, (juce::uint8) 100) },
             { 30011, M::noteOn (1, 65, (juce::uint8) 90) },  { 30017, M::noteOff (1, 62) },
             { 41003, M::noteOff (1, 65) },                   { 71113, M::controllerEvent (1, 2, 60) },
             { 76543, M::noteOn (1, 57, (juce::uint8) 70) },  { 80001, M::noteOn (1, 60, (juce::uint8) 80) },
             { 80002, M::noteOff (1, 57) },                   { 93017, M::noteOff (1, 60) } };
}

class BlockSizeSession
{
public:
    explicit BlockSizeSession (PluginHost& h) : host (h)
    {
        host.plugin().setPlayHead (&transport);
        buffer.setSize (juce::jmax (2, host.plugin().getTotalNumInputChannels()), largestBlock);
    }
    ~BlockSizeSession() { host.plugin().setPlayHead (nullptr); }

    // What came before ends the same for every take: breath down, keys let
    // go, then a re-activation for blocks of up to the largest size.
    void reactivate()
    {
        transport.rolling = false;
        host.releaseBreathAndKeys();
        host.plugin().releaseResources();
        host.plugin().prepareToPlay (PluginHost::sampleRate, largestBlock);
    }

    // `length` samples in blocks of sizeOf (block index) samples; the
    // transport rolls in the blocks rollingAt picks, at songStart plus the
    // samples rendered so far. inputLevel > 0 feeds a 220 Hz tone to the
    // host input; automate (sample) is called before each block.
    Take play (const std::vector<SongEvent>& events, int length, const std::function<int (int)>& sizeOf,
               const std::function<bool (int)>& rollingAt, juce::int64 songStart = 0, float inputLevel = 0.0f,
               const std::function<void (int)>& automate = {})
    {
        Take take;
        size_t next = 0;
        for (int b = 0, start = 0; start < length; ++b)
        {
            const int n = juce::jmin (juce::jlimit (1, largestBlock, sizeOf (b)), length - start);
            transport.rolling = rollingAt (b);
            transport.samples = songStart + start;
            if (automate)
                automate (start);
            juce::MidiBuffer midi;
            for (; next < events.size() && events[next].sample < start + n; ++next)
                midi.addEvent (events[next].message, juce::jmax (0, events[next].sample - start));
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            block.clear();
            if (inputLevel > 0.0f)
                for (int c = 0; c < block.getNumChannels(); ++c)
                    for (int k = 0; k < n; ++k)
                        block.setSample (c, k, inputLevel * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0
                                                                             * (start + k) / PluginHost::sampleRate));
            host.plugin().processBlock (block, midi);
            take.left.insert (take.left.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
            take.right.insert (take.right.end(), block.getReadPointer (1), block.getReadPointer (1) + n);
            start += n;
        }
        transport.rolling = false;
        return take;
    }

private:
    PluginHost& host;
    TestTransport transport;
    juce::AudioBuffer<float> buffer;
};

bool sameTakes (const juce::String& what, const Take& reference, const Take& other)
{
    size_t first = 0;
    const float largest = largestDifference (reference, other, first);
    const float peak = peakOf (reference);
    if (peak < 0.01f)
        return report (false, what + ": the take is silent");
    if (largest == 0.0f && reference.left.size() == other.left.size())
        return report (true, what);
    return report (false, what + ": differ by up to " + juce::String (largest) + " (" + decibelsOfPeak (largest, peak)
                              + ") from sample " + juce::String ((juce::int64) first));
}

const std::function<bool (int)> rollingFromStart = [] (int) { return true; };
} // namespace

bool runBlockSizeTakeChecks (const juce::File& bundle, bool effectsOn)
{
    PluginHost host;
    if (! host.loadUntilSounding (bundle))
        return false;
    for (const char* id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0", "Fx4,4", "4", "130" })
        if (host.findParameter (id) == nullptr)
        {
            std::cout << "FAIL no parameter " << id << "\n";
            return false;
        }
    for (const char* id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0" })
        host.findParameter (id)->setValue (effectsOn ? 0.0f : 1.0f);
    const juce::String effects (effectsOn ? ", every effect on" : ", effects bypassed");

    BlockSizeSession session (host);
    bool ok = true;

    // Guards against sound that depends on where the host cuts its blocks:
    // a note starting at its block (or its chunk), events applied early,
    // the voice's keep-alive, ramp ends or the effects' segments decided at
    // block ends.
    {
        const auto song = oddSong();
        constexpr int length = 144000; // 3 s: the last note's release and the tails
        session.reactivate();
        const auto reference = session.play (song, length, [] (int) { return 256; }, rollingFromStart);
        for (int size : { 32, 64, 100, 128, 441, 1024, 4096 })
        {
            session.reactivate();
            ok = sameTakes ("the song in blocks of " + juce::String (size) + " as in blocks of 256" + effects, reference,
                            session.play (song, length, [size] (int) { return size; }, rollingFromStart))
                 && ok;
        }
        static constexpr int uneven[] = { 1, 17, 256, 100, 33, 4096, 7, 441, 64, 1000, 2, 3000, 31 };
        session.reactivate();
        ok = sameTakes ("the song in uneven blocks as in blocks of 256" + effects, reference,
                        session.play (song, length, [] (int b) { return uneven[b % std::size (uneven)]; }, rollingFromStart))
             && ok;
    }

    // Guards against a transport start that restarts modulation or jumps
    // smoothers while a note sounds: against a take whose transport stands,
    // nothing may change, also with host input through the voice and the
    // effects, and with a host flipping its playing flag every block.
    {
        using M = juce::MidiMessage;
        const std::vector<SongEvent> held { { 0, M::controllerEvent (1, 2, 100) }, { 3, M::noteOn (1, 62, (juce::uint8) 100) } };
        constexpr int length = 72000;
        constexpr int startBlock = 94;
        const auto blocksOf256 = [] (int) { return 256; };
        for (const bool input : { false, true })
        {
            // Oscillator 1's second waveform is the host input, at 6 of 10.
            host.findParameter ("130")->setValue (input ? 0.0f : 3.0f / 61.0f);
            host.findParameter ("4")->setValue (input ? 0.6f : 0.0f);
            const float level = input ? 0.3f : 0.0f;
            const juce::String with (input ? ", with host input" : "");
            for (const juce::int64 position : { (juce::int64) 0, (juce::int64) 177600 })
            {
                session.reactivate();
                const auto standing = session.play (held, length, blocksOf256, [] (int) { return false; }, position, level);
                session.reactivate();
                ok = sameTakes ("a transport start at song sample " + juce::String (position) + " while a note sounds" + with
                                    + effects + ": as with the transport standing",
                                standing,
                                session.play (held, length, blocksOf256, [] (int b) { return b >= startBlock; }, position, level))
                     && ok;
                session.reactivate();
                ok = sameTakes ("the playing flag flipping every block while a note sounds" + with + effects
                                    + ": as with the transport standing",
                                standing,
                                session.play (held, length, blocksOf256, [] (int b) { return b % 2 == 1; }, position, level))
                     && ok;
            }
        }
        host.findParameter ("130")->setValue (3.0f / 61.0f);
        host.findParameter ("4")->setValue (0.0f);
    }

    // What host automation leaves to the block size: the wrapper passes one
    // point per parameter per block (at its start); this host also moves a
    // mapped controller to its block's start.
    {
        using M = juce::MidiMessage;
        constexpr int length = 96000;
        std::vector<SongEvent> breathMoving { { 100, M::noteOn (1, 62, (juce::uint8) 100) } };
        for (int sample = 0; sample < length - 24000; sample += 32)
        {
            const double t = (double) sample / (length - 24000);
            breathMoving.push_back ({ sample, M::controllerEvent (1, 2, juce::jlimit (0, 127, (int) std::lround (127.0 * std::sin (juce::MathConstants<double>::pi * t)))) });
        }
        std::sort (breathMoving.begin(), breathMoving.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
        session.reactivate();
        const auto at64 = session.play (breathMoving, length, [] (int) { return 64; }, rollingFromStart);
        session.reactivate();
        const auto at1024 = session.play (breathMoving, length, [] (int) { return 1024; }, rollingFromStart);
        size_t first = 0;
        const float breathDifference = largestDifference (at64, at1024, first);
        std::cout << "FIGURE breath moving every 32 samples through JUCE's hosting (at block starts), blocks of 64 against 1024" << effects << ": "
                  << decibelsOfPeak (breathDifference, peakOf (at64)) << "\n";

        auto* reverbMix = host.findParameter ("Fx4,4");
        const std::vector<SongEvent> heldNote { { 0, M::controllerEvent (1, 2, 100) }, { 100, M::noteOn (1, 62, (juce::uint8) 100) } };
        const auto sweep = [reverbMix] (int sample) { reverbMix->setValue (0.2f + 0.6f * (float) sample / (float) length); };
        session.reactivate();
        const auto fx64 = session.play (heldNote, length, [] (int) { return 64; }, rollingFromStart, 0, 0.0f, sweep);
        session.reactivate();
        const auto fx1024 = session.play (heldNote, length, [] (int) { return 1024; }, rollingFromStart, 0, 0.0f, sweep);
        const float fxDifference = largestDifference (fx64, fx1024, first);
        std::cout << "FIGURE reverb mix automated, blocks of 64 against 1024" << effects << ": "
                  << decibelsOfPeak (fxDifference, peakOf (fx64)) << "\n";
    }

    std::cout << (ok ? "all block size take checks passed\n" : "block size take checks failed\n");
    return ok;
}
