#pragma once

#include <juce_core/juce_core.h>

// A range that starts mid-song: a note held into it, controllers (breath,
// its fine part, vibrato, glide, the glide switch, the bend) set before it,
// both LFOs on filter and pitch and every effect on. Rendered from the
// range's start after a start from standstill with every controller where a
// fresh instance has it, and then by other routes: a second take right after
// the first, an export's pre-roll that rolls silently into the range (as
// Ardour 7.3's ardour7-export does), the song played up to the range and
// stopped, and a jump back to the range while rolling in silence. Every
// route gives the same bits. Prints one line per route; true when all
// passed.
bool runRangeTakeChecks (const juce::File& bundle);
