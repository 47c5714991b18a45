#pragma once

#include <juce_core/juce_core.h>

// A host that keeps its own copy of every parameter value, saves it beside
// the plug-in's state and, when it reopens a session, gives a new instance
// the state and then every value it kept, as Qtractor does. It reads each
// value once when it connects the controller; from then on it takes a value
// only from an edit the plug-in makes inside beginEdit and endEdit (as a
// click in the editor arrives); restartComponent(kParamValuesChanged) and the
// processor's output values it ignores.
//
// After each way the sound comes or changes (construction, the loading
// finished, the player's program pick with the editor's button, a value
// clicked, a bank program previewed and committed in the browser, a program
// from the Sounds folder, a community patch, a session the host reopens) it
// saves, reopens in a new instance and compares that instance's state and
// render with the original's. Needs its own X display (PrivateXServer);
// starts the fake community service. Prints one line per check; true when
// all passed.
bool runValueKeepingHostChecks (const juce::File& bundle);
