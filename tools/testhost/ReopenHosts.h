#pragma once

#include <juce_core/juce_core.h>

// Two hosts as Ardour 7.3 and Qtractor 0.9.33 handle a VST3 plug-in's values
// (ArdourLikeHost, QtractorLikeHost), each with the plug-in's editor open on
// its run loop and its audio thread running idle blocks. In each round, after
// every kind of load (construction, the loading's end, the host's program
// parameter, a quick series of picks from the host's preset list, the
// editor's program pick, a value clicked, a program previewed in the browser
// and closed again, a preview saved, a program from the Sounds folder, a
// session loaded in place, picks from the preset list in that session) the
// host saves and reopens the session in a new instance,
// in turn in a second copy of the module (whose message thread is JUCE's own,
// as in a DAW that reopens a session with no plug-in window open) and beside
// the open editor. Checked: the host's copy of every value before the save
// and after the reopen (waited for, up to 10 s), and the reopened instance's
// state and offline render against the saved state and the original's render.
// Prints a line per failure and a summary per host and kind ("SUMMARY ...");
// true when nothing failed. Needs its own X display (PrivateXServer).
bool runReopenHostChecks (const juce::File& bundle, int rounds, const juce::StringArray& hosts, int firstRound = 0);
