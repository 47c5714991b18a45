#pragma once

#include <juce_core/juce_core.h>

// Where the host cuts its blocks: one song (notes and breath at odd
// samples, every effect on) rendered from the song's start at many block
// sizes and at an uneven sequence of them gives the same bits; a transport
// start while a held note sounds (also with host input through the voice
// and effects, and with the playing flag flipping every block) changes no
// bit against a take whose transport stands. Prints one line per check and,
// for breath moving as host automation, how far apart two block sizes end
// up (a figure, not a check). True when all passed.
bool runBlockSizeTakeChecks (const juce::File& bundle, bool effectsOn);

// Breath and bends at odd samples while notes sound, and breath moving every
// 32 samples, in a plain VST3 host that hands each controller change over at
// its own sample (as a DAW does through the plug-in's MIDI mapping), every
// effect on: the same bits at every block size. True when all passed.
bool runPlainHostBlockSizeChecks (const juce::File& bundle);
