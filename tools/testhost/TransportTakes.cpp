#include "tools/testhost/TransportTakes.h"

#include "tests/support/TestTransport.h"
#include "tools/testhost/PluginHost.h"
#include "tools/testhost/Takes.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr int blockSize = PluginHost::blockSize;
constexpr int largestTransportBlock = 1024;
constexpr juce::int64 songStart = 177600; // 3.7 s into the song
constexpr int transportTakeBlocks = 280;           // about 1.5 s

class TransportSession
{
public:
    explicit TransportSession (PluginHost& h) : host (h) { host.plugin().setPlayHead (&transport); }
    ~TransportSession() { host.plugin().setPlayHead (nullptr); }

    void reactivate()
    {
        host.plugin().releaseResources();
        host.plugin().prepareToPlay (PluginHost::sampleRate, largestTransportBlock);
    }

    // The transport standing for this long: breath down and the keys let
    // go first, so that the take's breath ramp is sent in full.
    void standStill (double seconds)
    {
        transport.rolling = false;
        const int blocks = (int) std::lround (seconds * PluginHost::sampleRate / blockSize);
        host.releaseBreathAndKeys();
        for (int b = 21; b < blocks; ++b)
            host.render();
    }

    // Another note, held with breath, with the transport rolling elsewhere.
    void playOtherNote()
    {
        transport.rolling = true;
        transport.samples = 3 * songStart;
        for (int b = 0; b < 150; ++b)
        {
            host.render (b == 0 ? PluginHost::noteWithBreath (69) : juce::MidiBuffer());
            transport.samples += blockSize;
        }
    }

    // The transport rolling in silence from `from` for this many samples, in
    // blocks of up to the largest size.
    void rollSilently (juce::int64 from, int samples)
    {
        transport.rolling = true;
        transport.samples = from;
        juce::AudioBuffer<float> buffer (juce::jmax (2, host.plugin().getTotalNumInputChannels()), largestTransportBlock);
        for (int done = 0; done < samples;)
        {
            const int n = juce::jmin (largestTransportBlock, samples - done);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            block.clear();
            juce::MidiBuffer none;
            host.plugin().processBlock (block, none);
            done += n;
            transport.samples += n;
        }
    }

    // The song from its position: one note with a breath ramp and the
    // reverb's and the chorus's mix automated. A loop jumps back to the
    // start after jumpAfter blocks; rolling false plays it with the
    // transport standing.
    Take play (bool rolling = true, int jumpAfter = -1)
    {
        std::vector<juce::AudioProcessorParameter*> lanes { host.findParameter ("Fx4,4"), host.findParameter ("Fx1,3") };
        Take take;
        transport.rolling = rolling;
        transport.samples = songStart;
        for (int b = 0; b < transportTakeBlocks; ++b)
        {
            const float t = (float) b / (float) (transportTakeBlocks - 1);
            lanes[0]->setValue (0.3f + 0.5f * t);
            lanes[1]->setValue (1.0f - 0.4f * t);
            juce::MidiBuffer midi;
            if (b < 7)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, juce::jmin (127, 20 * (b + 1))), 0);
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
            const auto& block = host.render (midi);
            take.left.insert (take.left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
            take.right.insert (take.right.end(), block.getReadPointer (1), block.getReadPointer (1) + blockSize);
            transport.samples = b + 1 == jumpAfter ? songStart : transport.samples + blockSize;
        }
        transport.rolling = false;
        return take;
    }

    // The host looping over a phrase of two legato notes, block-aligned, for
    // `passes` passes, after rolling into the loop in silence from half a
    // second before it, where the glide controller and the bend are set once
    // and then held: one take a pass.
    std::vector<Take> loopPasses (int passes)
    {
        constexpr int leadInBlocks = 94;
        constexpr int loopBlocks = 282; // 1.5 s
        constexpr double loopStartBeat = 16.0;
        const auto loopStart = (juce::int64) (loopStartBeat * TestTransport::samplesPerBeat);
        transport.rolling = true;
        transport.looping = true;
        transport.loop = juce::AudioPlayHead::LoopPoints { loopStartBeat, loopStartBeat + loopBlocks * blockSize / TestTransport::samplesPerBeat };
        transport.samples = loopStart - leadInBlocks * blockSize;
        juce::MidiBuffer held;
        held.addEvent (juce::MidiMessage::controllerEvent (1, 5, 127), 0);
        held.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + 3000), 0);
        for (int b = 0; b < leadInBlocks; ++b)
        {
            host.render (b == 0 ? held : juce::MidiBuffer());
            transport.samples += blockSize;
        }
        std::vector<Take> takes ((size_t) passes);
        for (auto& take : takes)
        {
            transport.samples = loopStart;
            for (int b = 0; b < loopBlocks; ++b)
            {
                juce::MidiBuffer midi;
                if (b < 7)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 20 * (b + 1)), 0);
                if (b == 0 || b == 60)
                    midi.addEvent (juce::MidiMessage::noteOn (1, b == 0 ? 62 : 65, (juce::uint8) 100), 0);
                if (b == 120)
                {
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 0), 0);
                    midi.addEvent (juce::MidiMessage::noteOff (1, 62), 0);
                    midi.addEvent (juce::MidiMessage::noteOff (1, 65), 0);
                }
                const auto& block = host.render (midi);
                take.left.insert (take.left.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
                take.right.insert (take.right.end(), block.getReadPointer (1), block.getReadPointer (1) + blockSize);
                transport.samples += blockSize;
            }
        }
        transport.rolling = transport.looping = false;
        transport.loop = {};
        return takes;
    }

private:
    PluginHost& host;
    TestTransport transport;
};

// The largest step between neighbouring samples in [from, to): a click.
float largestStep (const Take& take, size_t from, size_t to)
{
    float step = 0.0f;
    for (const auto* channel : { &take.left, &take.right })
        for (size_t i = juce::jmax ((size_t) 1, from); i < juce::jmin (to, channel->size()); ++i)
            step = juce::jmax (step, std::abs ((*channel)[i] - (*channel)[i - 1]));
    return step;
}

bool sameTransportTakes (const char* what, const Take& reference, const Take& other)
{
    size_t first = 0;
    const float largest = largestDifference (reference, other, first);
    const float peak = peakOf (reference);
    if (peak < 0.01f)
        return report (false, juce::String (what) + ": the take is silent");
    if (largest == 0.0f)
        return report (true, what);
    const double ms = 1000.0 * (double) first / PluginHost::sampleRate;
    const double db = 20.0 * std::log10 ((peak + largest) / peak);
    return report (false, juce::String (what) + ": differ by up to " + juce::String (largest) + " (+"
                              + juce::String (db, 1) + " dB of the peak) from " + juce::String (ms, 1) + " ms on");
}
} // namespace

bool runTransportTakeChecks (const juce::File& bundle)
{
    PluginHost host;
    if (! host.loadUntilSounding (bundle))
        return false;
    for (const char* id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0", "Fx4,4", "Fx1,3" })
        if (host.findParameter (id) == nullptr)
        {
            std::cout << "FAIL no parameter " << id << "\n";
            return false;
        }
    // Every effect in the chain audible.
    for (const char* id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0" })
        host.findParameter (id)->setValue (0.0f);

    TransportSession session (host);
    bool ok = true;

    // Guards against free-running modulation that follows the time since
    // activation: the takes would differ with the length of the silence.
    session.reactivate();
    session.standStill (0.5);
    const auto reference = session.play();
    for (double seconds : { 1.3, 4.1 })
    {
        session.reactivate();
        session.standStill (seconds);
        ok = sameTransportTakes (("after a re-activation and " + juce::String (seconds, 1) + " s standing: the same take").toRawUTF8(),
                        reference, session.play())
             && ok;
    }

    // Guards against state that a re-activation leaves from what was
    // playing before it (a note cut off in the middle).
    session.playOtherNote();
    session.reactivate();
    session.standStill (0.5);
    ok = sameTransportTakes ("after another note, a re-activation and 0.5 s standing: the same take", reference, session.play()) && ok;

    // Guards against state the previous take leaves for the next start of
    // the transport once its tail has died away (two exports one after
    // another, no re-activation).
    session.standStill (8.0);
    ok = sameTransportTakes ("a second take without a re-activation: the same take", reference, session.play()) && ok;

    // Guards against modulation that keeps the phase of wherever the
    // transport first rolled: a host that rolls elsewhere in silence and then
    // locates (or loops) to the song's start while rolling, as an export with
    // a pre-roll does, plays the take a start from a standstill there gives.
    struct Route
    {
        const char* what;
        juce::int64 from;
        int samples;
        bool reactivate;
    };
    for (const auto& route : { Route { "rolling in silence from 1 s, then a locate forward to the song's start", 48000, 10333, true },
                               Route { "rolling in silence from 8.7 s, then a locate back to the song's start", songStart + 240000, 10333, true },
                               Route { "rolling in silence from the song's start, then a loop back to it", songStart, 10333, true },
                               Route { "without a re-activation, rolling in silence from 8.7 s, then a locate back to the song's start",
                                       songStart + 240000, 10333, false },
                               // One block of Ardour's latency pre-roll, reported at the start, then the start again.
                               Route { "as Ardour's export: 768 samples rolling from the song's start, then the start again", songStart,
                                       768, true } })
    {
        if (route.reactivate)
            session.reactivate();
        session.standStill (route.reactivate ? 0.5 : 8.0);
        session.rollSilently (route.from, route.samples);
        ok = sameTransportTakes ((juce::String (route.what) + ": the same take").toRawUTF8(), reference, session.play())
             && ok;
    }

    // Guards against modulation that jumps with the song position while the
    // transport rolls on: a loop's jump back would click.
    {
        // A dark tone, whose own steps are small: filter 1 nearly closed,
        // without resonance or breath opening it.
        for (auto [id, value] : { std::pair { "37", 0.5f }, std::pair { "38", 0.0f }, std::pair { "40", 0.5f } })
            host.findParameter (id)->setValue (value);
        constexpr int jumpAfter = 180;
        session.reactivate();
        session.standStill (0.5);
        const auto looped = session.play (true, jumpAfter);
        const size_t jump = (size_t) jumpAfter * blockSize;
        const float own = largestStep (looped, (size_t) 60 * blockSize, jump - blockSize);
        const float atJump = largestStep (looped, jump - blockSize, jump + 16 * blockSize);
        ok = report (peakOf (looped) > 0.01f && atJump <= own,
                     "a loop's jump back while a note sounds: largest step " + juce::String (atJump)
                         + ", the signal's own " + juce::String (own) + " (peak " + juce::String (peakOf (looped)) + ")")
             && ok;
    }

    // Guards against modulation held still (or restarted) while the
    // transport stands, as when playing live.
    {
        session.reactivate();
        session.standStill (0.5);
        const auto first = session.play (false);
        session.reactivate();
        session.standStill (1.3);
        const auto later = session.play (false);
        size_t from = 0;
        const float moved = largestDifference (first, later, from);
        ok = report (peakOf (first) > 0.01f && moved > 0.05f * peakOf (first),
                     "with the transport standing the modulation runs on: takes 0.8 s apart differ by up to "
                         + juce::String (moved))
             && ok;
    }

    // Guards against a loop's wrap taken for a locate: the controllers the
    // player holds (here the glide controller and the bend, set before the
    // loop) were put back where a fresh engine has them at each wrap in
    // silence, and every pass after the first played without them. Through
    // the VST3 wrapper's own loop flags and points, as a DAW loops: every
    // pass gives the first pass's take. The voice alone, with a glide.
    {
        for (const char* id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0" })
            host.findParameter (id)->setValue (1.0f);
        host.findParameter ("120")->setValue (0.5f); // Glide Speed 5
        session.reactivate();
        session.standStill (0.5);
        const auto passes = session.loopPasses (3);
        for (size_t pass = 1; pass < passes.size(); ++pass)
            ok = sameTransportTakes (("a host's loop with the glide controller and the bend held, pass " + juce::String (pass + 1)
                                      + ": the first pass's take").toRawUTF8(),
                                     passes[0], passes[pass])
                 && ok;
    }

    std::cout << (ok ? "all transport take checks passed\n" : "transport take checks failed\n");
    return ok;
}
