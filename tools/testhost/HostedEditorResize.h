#pragma once

#include <juce_core/juce_core.h>

// Drives the plug-in's VST3 editor view as a DAW sizes its window: asks
// whether it can resize, has the view constrain sizes (checkSizeConstraint)
// and applies them (onSize). Returns one text per failure; empty when all
// passed.
juce::StringArray checkHostedEditorResize (const juce::File& bundle);
