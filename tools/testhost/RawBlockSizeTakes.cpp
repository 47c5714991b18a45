/*
 * Checks that the plug-in renders the same samples whatever the block size, driving it through the
 * bare VST3 interfaces so that each controller change keeps its own sample. A session opens the
 * plug-in, waits for sound, and then plays event lists into takes. Before each compared take it is
 * re-activated, so that all start from the same state. The comparisons set takes in other block
 * sizes against one reference and ask for exact equality.
 */
#include "tools/testhost/BlockSizeTakes.h"

#include "tools/testhost/PluginHost.h"
#include "tools/testhost/RawVst3Plugin.h"
#include "tools/testhost/Takes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

using namespace Steinberg;

namespace
{
// Both the size the plug-in is activated for and the cap on each block, so a larger size to be
// tested needs this raised too.
constexpr int32 largestRawBlock = 4096;
constexpr double rawRate = 48000.0;

// A note (velocity > 0 on, 0 off), or a controller's new value handed over
// as the host's parameter change at its sample, as a DAW does through the
// plug-in's MIDI mapping.
struct RawSongEvent
{
    int sample;
    int note;
    int velocity;
    // Below 0 the event is a note; otherwise note and velocity are ignored and value, normalized
    // to 0..1, is sent.
    int controller = -1;
    double value = 0.0;
};

// Breath and bends changed at odd samples while notes sound.
std::vector<RawSongEvent> breathSong()
{
    // Sorted by sample, as play() needs. Controller 129 is VST3's pitch bend, with 0.5 as its
    // centre. Note 65 starts 6 samples before 62 is let go, so the two overlap.
    return { { 1237, 0, 0, 2, 90.0 / 127.0 },  { 4321, 62, 100 },          { 9001, 0, 0, 2, 60.0 / 127.0 },
             { 14003, 0, 0, 2, 115.0 / 127.0 }, { 19457, 0, 0, 129, 0.65 }, { 24007, 65, 90 },
             { 24013, 62, 0 },                  { 29101, 0, 0, 2, 30.0 / 127.0 }, { 34011, 0, 0, 129, 0.5 },
             { 39999, 0, 0, 2, 100.0 / 127.0 }, { 45001, 65, 0 } };
}

// Call open() first: it fills in the two parameter IDs that play() sends breath and bend to, and
// activates the plug-in.
class RawSession
{
public:
    bool open (const juce::File& bundle)
    {
        juce::String error;
        if (! plugin.open (bundle, handler, error))
        {
            std::cout << "FAIL opening the bundle in a plain VST3 host: " << error << "\n";
            return false;
        }
        Vst::IMidiMapping* mapping = nullptr;
        plugin.controller->queryInterface (Vst::IMidiMapping::iid, (void**) &mapping);
        // Asks for bus 0, channel 0. The null test comes first, so a controller without the
        // mapping interface ends in the message rather than a call through null.
        for (auto [number, id] : { std::pair { 2, &breath }, std::pair { (int) Vst::kPitchBend, &bend } })
            if (mapping == nullptr || mapping->getMidiControllerAssignment (0, 0, (Vst::CtrlNumber) number, *id) != kResultOk)
            {
                std::cout << "FAIL no MIDI mapping for controller " << number << "\n";
                return false;
            }
        plugin.activate (largestRawBlock, rawRate);
        return true;
    }

    // Until the wave tables are in: a held note with breath sounds.
    bool waitUntilSounding()
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - start < 120000.0)
        {
            // Each try renders one block of 256 with full breath and presses the key again; a
            // single nonzero sample on the left is enough.
            const auto take = play ({ { 0, 0, 0, 2, 1.0 }, { 0, 69, 100 } }, 256, [] (int) { return 256; }, false);
            for (float v : take.left)
                if (v != 0.0f)
                    return true;
            juce::Thread::sleep (5);
        }
        std::cout << "FAIL no sound from the plain VST3 host two minutes after loading\n";
        return false;
    }

    // Keys let go and breath down, every effect on, then a re-activation.
    void reactivate()
    {
        std::vector<RawSongEvent> release { { 0, 0, 0, 2, 0.0 }, { 0, 0, 0, 129, 0.5 } };
        for (int note : { 57, 62, 65, 69 })
            release.push_back ({ 1, note, 0 });
        // The release has to be rendered before the plug-in is deactivated, for the events reach
        // it only through a processed block.
        play (release, 256, [] (int) { return 256; }, false, true);
        plugin.deactivate();
        plugin.activate (largestRawBlock, rawRate);
    }

    // `length` samples from the song's start in blocks of sizeOf (block).
    Take play (const std::vector<RawSongEvent>& events, int length, const std::function<int (int)>& sizeOf, bool rolling,
               bool effectsOn = false)
    {
        Take take;
        size_t next = 0;
        for (int b = 0, start = 0; start < length; ++b)
        {
            // A size below 1 would never finish the loop, and the last block is cut to fit: 96000
            // samples in blocks of 1024 end with one of 768. Takes of equal length can so be
            // compared whatever their block sizes.
            const int n = juce::jmin (juce::jlimit (1, (int) largestRawBlock, sizeOf (b)), length - start);
            EventList notes;
            ParameterChanges changes;
            int32 index = 0;
            // Sent at the start of every block, not just the first. The ID text is hashed to a
            // decimal string and turned back into a number.
            if (effectsOn)
                for (const char* id : { "Fx0,0", "Fx1,0", "Fx2,0", "Fx3,0", "Fx4,0" })
                    changes.addParameterData ((Vst::ParamID) PluginHost::vst3IdFor (id).getLargeIntValue(), index)
                        ->addPoint (0, 0.0, index);
            // next only moves forward, so an event out of order would hold back those behind it.
            for (; next < events.size() && events[next].sample < start + n; ++next)
            {
                const auto& e = events[next];
                // In blocks of 256 the event at 1237 lies in the block from 1024, at offset 213.
                // The floor of 0 serves events that come late because the list was unsorted.
                const int32 offset = juce::jmax (0, e.sample - start);
                if (e.controller >= 0)
                {
                    // One block can hold many points: 32 of them at 1024 samples when breath moves
                    // every 32.
                    changes.addParameterData (e.controller == 2 ? breath : bend, index)->addPoint (offset, e.value, index);
                    continue;
                }
                Vst::Event event {};
                event.sampleOffset = offset;
                if (e.velocity > 0)
                {
                    event.type = Vst::Event::kNoteOnEvent;
                    event.noteOn.pitch = (int16) e.note;
                    event.noteOn.velocity = (float) e.velocity / 127.0f;
                    event.noteOn.noteId = -1;
                }
                else
                {
                    event.type = Vst::Event::kNoteOffEvent;
                    event.noteOff.pitch = (int16) e.note;
                    event.noteOff.noteId = -1;
                }
                notes.addEvent (event);
            }
            Vst::ProcessContext context {};
            context.state = (rolling ? Vst::ProcessContext::kPlaying : 0) | Vst::ProcessContext::kTempoValid;
            context.sampleRate = rawRate;
            // The position advances even when not rolling; only the playing flag differs.
            context.projectTimeSamples = start;
            context.tempo = 120.0;
            plugin.process (n, &notes, &context, &changes);
            take.left.insert (take.left.end(), plugin.output (0), plugin.output (0) + n);
            take.right.insert (take.right.end(), plugin.output (1), plugin.output (1) + n);
            start += n;
        }
        return take;
    }

private:
    // Declared before the plug-in, and therefore destroyed after it, since the plug-in is opened
    // with this handler.
    QuietHandler handler;
    RawVst3Plugin plugin { u"ZAL3 song host" };
    Vst::ParamID breath = 0, bend = 0;
};

bool sameRawTakes (const juce::String& what, const Take& reference, const Take& other)
{
    size_t first = 0;
    const float largest = largestDifference (reference, other, first);
    const float peak = peakOf (reference);
    // Two silent takes would match perfectly, so a reference peaking below 0.01 counts as a
    // failure. There is no tolerance otherwise.
    const bool ok = peak >= 0.01f && largest == 0.0f;
    std::cout << (ok ? "PASS " : "FAIL ") << what;
    if (peak < 0.01f)
        std::cout << ": the take is silent";
    else if (largest > 0.0f)
        std::cout << ": differ by up to " << largest << " (" << decibelsOfPeak (largest, peak) << ") from sample " << first;
    std::cout << "\n";
    return ok;
}
} // namespace

bool runPlainHostBlockSizeChecks (const juce::File& bundle)
{
    RawSession session;
    if (! session.open (bundle) || ! session.waitUntilSounding())
        return false;

    // Guards against a controller change (breath, the bend) that plays at
    // its block's start, or the sound otherwise following the block size,
    // where the host passes each change at its own sample.
    const auto song = breathSong();
    // Two seconds; the song's last event is at 45001, so more than a second after the final
    // release is compared too.
    constexpr int length = 96000;
    session.reactivate();
    const auto reference = session.play (song, length, [] (int) { return 256; }, true, true);
    bool ok = true;
    for (int size : { 32, 64, 100, 128, 441, 1024, 4096 })
    {
        session.reactivate();
        // The comparison stands before ok, so a failed size does not keep the later ones from
        // running and printing their lines.
        ok = sameRawTakes ("a plain VST3 host, breath and bends at odd samples while notes sound, blocks of " + juce::String (size)
                            + " as of 256, every effect on",
                        reference, session.play (song, length, [size] (int) { return size; }, true, true))
             && ok;
    }
    // One round of these sizes is 9048 samples, so the pattern repeats about ten times in a take.
    // Being static lets the lambda use it without a capture.
    static constexpr int uneven[] = { 1, 17, 256, 100, 33, 4096, 7, 441, 64, 1000, 2, 3000, 31 };
    session.reactivate();
    ok = sameRawTakes ("a plain VST3 host, breath and bends at odd samples while notes sound, uneven blocks as of 256, every effect on",
                    reference, session.play (song, length, [] (int b) { return uneven[b % std::size (uneven)]; }, true, true))
         && ok;

    // Guards against breath that follows the block size when it moves
    // faster than the blocks: the wrapper hands every point of a mapped
    // controller over at its own sample, so nothing may change.
    std::vector<RawSongEvent> moving { { 100, 62, 100 } };
    // Breath follows half a sine, from 0 up to 1 at sample 36000 and back down, rounded to steps
    // of 1/127 as MIDI would carry it.
    for (int sample = 0; sample < 72000; sample += 32)
        moving.push_back ({ sample, 0, 0, 2, std::round (127.0 * std::sin (juce::MathConstants<double>::pi * sample / 72000.0)) / 127.0 });
    // Moves the note at 100, put in first, between the breath points at 96 and 128. Left in front,
    // it would delay the earlier points in blocks of 64.
    std::stable_sort (moving.begin(), moving.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    session.reactivate();
    // This song needs a reference of its own. Blocks of 1024 carry up to 32 breath points, those
    // of 64 only two.
    const auto at1024 = session.play (moving, length, [] (int) { return 1024; }, true, true);
    session.reactivate();
    ok = sameRawTakes ("a plain VST3 host, breath moving every 32 samples, blocks of 64 as of 1024, every effect on", at1024,
                    session.play (moving, length, [] (int) { return 64; }, true, true))
         && ok;
    return ok;
}
