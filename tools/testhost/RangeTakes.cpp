#include "tools/testhost/RangeTakes.h"

#include "engine/ParameterTable.h"
#include "tests/support/TestTransport.h"
#include "tools/testhost/PluginHost.h"
#include "tools/testhost/Takes.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
constexpr double rangeRate = PluginHost::sampleRate;
constexpr int rangeLargestBlock = 1024;
constexpr juce::int64 rangeStart = 120000; // 2.5 s into the song
constexpr int rangeLength = 144000;        // 3 s

juce::int64 at (double seconds)
{
    return (juce::int64) std::llround (seconds * rangeRate);
}

struct RangeEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

// Before the range: a note held into it, and every controller away from
// where a fresh instance has it. In the range: the held note's release, a
// note before any breath of the range, then breath and a legato pair, and
// the breath left held at the end. JUCE 7.0.5's VST3 hosting hands a
// controller over at its block's start, so the range moves breath only
// while the voice rests, and it sends a controller only when its value
// changes: no value in the range repeats the one held before it.
std::vector<RangeEvent> song()
{
    using M = juce::MidiMessage;
    const auto start = (double) rangeStart / rangeRate;
    return { { at (start - 1.5), M::controllerEvent (1, 2, 100) },
             { at (start - 1.5), M::noteOn (1, 62, (juce::uint8) 100) },
             { at (start - 0.5), M::controllerEvent (1, 34, 64) },
             { at (start - 0.5), M::controllerEvent (1, 1, 90) },
             { at (start - 0.5), M::controllerEvent (1, 5, 100) },
             { at (start - 0.5), M::controllerEvent (1, 65, 0) },
             { at (start - 0.5), M::pitchWheel (1, 12000) },
             { at (start + 0.10), M::noteOff (1, 62) },
             { at (start + 0.15), M::noteOn (1, 65, (juce::uint8) 100) },
             { at (start + 0.40), M::noteOff (1, 65) },
             { at (start + 1.20), M::controllerEvent (1, 2, 80) },
             { at (start + 1.40), M::noteOn (1, 65, (juce::uint8) 100) },
             { at (start + 1.70), M::noteOn (1, 67, (juce::uint8) 100) },
             { at (start + 1.75), M::noteOff (1, 65) },
             { at (start + 2.10), M::noteOff (1, 67) },
             { at (start + 2.80), M::controllerEvent (1, 2, 60) } };
}

// Controllers away from a fresh instance's values (a roll before this one
// left them so), then, when fresh is true, at a fresh instance's values.
juce::MidiBuffer controllers (bool fresh)
{
    juce::MidiBuffer midi;
    const auto add = [&midi] (const juce::MidiMessage& m) { midi.addEvent (m, 0); };
    add (juce::MidiMessage::controllerEvent (1, 2, fresh ? 0 : 33));
    add (juce::MidiMessage::controllerEvent (1, 34, fresh ? 0 : 77));
    add (juce::MidiMessage::controllerEvent (1, 1, fresh ? 0 : 44));
    add (juce::MidiMessage::controllerEvent (1, 5, fresh ? 0 : 55));
    add (juce::MidiMessage::controllerEvent (1, 65, fresh ? 127 : 10));
    add (juce::MidiMessage::pitchWheel (1, fresh ? 8192 : 3000));
    return midi;
}

class Session
{
public:
    explicit Session (PluginHost& h) : host (h)
    {
        host.plugin().setPlayHead (&transport);
        buffer.setSize (juce::jmax (2, host.plugin().getTotalNumInputChannels()), rangeLargestBlock);
        reactivate(); // for blocks of up to the largest size
    }
    ~Session() { host.plugin().setPlayHead (nullptr); }

    void reactivate()
    {
        host.plugin().releaseResources();
        host.plugin().prepareToPlay (rangeRate, rangeLargestBlock);
    }

    // The transport standing for this long; `first` goes with the first block.
    void stand (double seconds, const juce::MidiBuffer& first = {})
    {
        transport.rolling = false;
        const auto samples = at (seconds);
        for (juce::int64 done = 0; done < samples; done += rangeLargestBlock)
            render (done == 0 ? first : juce::MidiBuffer(), rangeLargestBlock);
    }

    // The song from `from` for `length` samples with the transport rolling,
    // in blocks of sizeOf (block index) samples; the take holds what was
    // rendered from `keepFrom` on.
    Take roll (juce::int64 from, int length, const std::function<int (int)>& sizeOf, juce::int64 keepFrom)
    {
        const auto events = song();
        Take take;
        transport.rolling = true;
        for (int b = 0, done = 0; done < length; ++b)
        {
            const int n = juce::jmin (juce::jlimit (1, rangeLargestBlock, sizeOf (b)), length - done);
            const auto blockStart = from + done;
            transport.samples = blockStart;
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.sample >= blockStart && e.sample < blockStart + n)
                    midi.addEvent (e.message, (int) (e.sample - blockStart));
            const auto& block = render (midi, n);
            for (int k = 0; k < n; ++k)
                if (blockStart + k >= keepFrom)
                {
                    take.left.push_back (block.getSample (0, k));
                    take.right.push_back (block.getSample (1, k));
                }
            done += n;
        }
        return take;
    }

    // The range from its start from a standstill, in blocks of 256.
    Take rollRange() { return roll (rangeStart, rangeLength, [] (int) { return 256; }, rangeStart); }

private:
    const juce::AudioBuffer<float>& render (const juce::MidiBuffer& midi, int n)
    {
        juce::MidiBuffer events (midi);
        block = juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        block.clear();
        host.plugin().processBlock (block, events);
        return block;
    }

    PluginHost& host;
    TestTransport transport;
    juce::AudioBuffer<float> buffer, block;
};

bool sameRangeTakes (const juce::String& what, const Take& reference, const Take& other)
{
    size_t first = 0;
    const float largest = largestDifference (reference, other, first);
    const float peak = peakOf (reference);
    if (peak < 0.01f)
        return report (false, what + ": the take is silent");
    if (largest == 0.0f && other.left.size() == reference.left.size())
        return report (true, what);
    return report (false, what + ": differs by " + decibelsOfPeak (largest, peak) + " from "
                              + juce::String (1000.0 * (double) first / rangeRate, 1) + " ms into the range on");
}

// Sets synthesizer parameters by identifier to plain values.
bool setPlain (PluginHost& host, std::initializer_list<std::pair<const char*, float>> values)
{
    for (auto [identifier, value] : values)
    {
        const int index = ZalParameters::findIndex (identifier);
        const auto* row = ZalParameters::info ((unsigned) juce::jmax (0, index));
        auto* parameter = index >= 0 ? host.findParameter (juce::String (index)) : nullptr;
        if (parameter == nullptr || row == nullptr)
            return report (false, juce::String ("no parameter ") + identifier);
        parameter->setValue ((value - row->minimum) / (row->maximum - row->minimum));
    }
    return true;
}
} // namespace

bool runRangeTakeChecks (const juce::File& bundle)
{
    PluginHost host;
    if (! host.loadUntilSounding (bundle))
        return false;
    // Both LFOs on filter and pitch, the vibrato on pitch and a glide the
    // glide controller times; every effect audible.
    if (! setPlain (host, { { "Mod2Source1", 21.0f },  // LFO 1 (+-)
                            { "Mod2Destination", 27.0f }, // filter 1 frequency
                            { "Mod2Depth", 2.0f },
                            { "Mod3Source1", 23.0f },  // LFO 2 (+-)
                            { "Mod3Destination", 1.0f }, // the oscillators' pitch
                            { "Mod3Depth", 0.5f },
                            { "Mod4Source1", 4.0f },   // vibrato raw
                            { "Mod4Destination", 1.0f },
                            { "Mod4Depth", 2.0f },
                            { "Lfo1Speed", 2.5f },
                            { "Lfo2Speed", 1.7f },
                            { "GlideSpeed", 6.0f } }))
        return false;
    for (const char* id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0" })
    {
        auto* bypass = host.findParameter (id);
        if (bypass == nullptr)
            return report (false, juce::String ("no parameter ") + id);
        bypass->setValue (0.0f);
    }

    Session session (host);
    bool ok = true;

    // The reference: a start from standstill at the range with every
    // controller where a fresh instance has it (told explicitly, so that
    // the reference holds whatever the plug-in does at a start).
    juce::MidiBuffer keysUp;
    for (int note : { 62, 65, 67, 69 })
        keysUp.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    session.stand (0.1, keysUp);
    session.stand (0.1, controllers (false));
    session.stand (0.1, controllers (true));
    session.reactivate();
    session.stand (0.5);
    const auto reference = session.rollRange();
    const auto everyBlock = [] (int size) { return [size] (int) { return size; }; };

    // The first take left its last breath held; its tails have died away.
    session.stand (8.0);
    ok = sameRangeTakes ("a second take right after the first", reference, session.rollRange()) && ok;

    // As ardour7-export: 768 samples rolling before the range's start, then
    // the start in a block of 256, then blocks of 1024.
    session.stand (0.1, controllers (false));
    session.reactivate();
    session.stand (2.0);
    ok = sameRangeTakes ("a pre-roll of 768 samples rolling silently into the range",
                    reference,
                    session.roll (rangeStart - 768, rangeLength + 768,
                                  [] (int b) { return b == 0 ? 768 : (b == 1 ? 256 : 1024); }, rangeStart))
         && ok;

    // The song played up to just before the range (its note sounding, its
    // controllers set), stopped with the note let go as a host does, and
    // started again at the range once silent.
    session.stand (0.1, controllers (false));
    session.reactivate();
    session.stand (0.5);
    session.roll (rangeStart - at (1.6), (int) at (1.4), everyBlock (512), rangeStart);
    juce::MidiBuffer stopNotes;
    stopNotes.addEvent (juce::MidiMessage::noteOff (1, 62), 0);
    session.stand (8.0, stopNotes);
    ok = sameRangeTakes ("the song played up to the range, stopped, then started at it", reference,
                    session.roll (rangeStart, rangeLength, everyBlock (1024), rangeStart))
         && ok;

    // Rolling in silence past the range's end, then a jump back to its
    // start without stopping (a loop, or a locate while rolling).
    session.stand (0.1, controllers (false));
    session.stand (8.0);
    session.roll (rangeStart + at (4.0), (int) at (0.5), everyBlock (384), rangeStart + at (4.0));
    ok = sameRangeTakes ("rolling in silence after the range, then a jump back to its start", reference,
                    session.roll (rangeStart, rangeLength, everyBlock (128), rangeStart))
         && ok;

    std::cout << (ok ? "all range take checks passed\n" : "range take checks failed\n");
    return ok;
}
