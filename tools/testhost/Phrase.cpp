/*
 * Plays a fixed score of six events into the note and parameter lists of whichever block is asked
 * for. A cursor kept between calls walks the score once and is not wound back, so playing it again
 * takes a new object.
 */
#include "tools/testhost/Phrase.h"

#include <iterator>

using namespace Steinberg;

namespace
{
struct PhraseEvent
{
    int sample, note; // a note below 0: breath
    bool on;
    double breathValue;
};

// Keep the rows sorted by sample: the loop stops at the first one past the block.
constexpr PhraseEvent phrase[] { { 0, -1, false, 100.0 / 127.0 }, { 700, 62, true, 0 },    { 15000, 65, true, 0 },
                                 { 15011, 62, false, 0 },          { 30000, 65, false, 0 }, { 30001, -1, false, 0.0 } };
} // namespace

void Phrase::eventsOfBlock (int start, int blockSize, EventList& notes, ParameterChanges& changes)
{
    int32 index = 0;
    for (; next < std::size (phrase) && phrase[next].sample < start + blockSize; ++next)
    {
        const auto& e = phrase[next];
        // With blocks of 256, the note at 700 falls in the block from 512 and gets offset 188.
        const auto offset = (int32) (e.sample - start);
        if (e.note < 0)
        {
            changes.addParameterData (breath, index)->addPoint (offset, e.breathValue, index);
            continue;
        }
        Vst::Event event {};
        event.sampleOffset = offset;
        event.type = e.on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent;
        if (e.on)
        {
            event.noteOn.pitch = (int16) e.note;
            event.noteOn.velocity = 0.8f;
            event.noteOn.noteId = -1;
        }
        else
        {
            event.noteOff.pitch = (int16) e.note;
            event.noteOff.noteId = -1;
        }
        notes.addEvent (event);
    }
}
