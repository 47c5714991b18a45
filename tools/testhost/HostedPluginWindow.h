#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The plug-in's own X window inside an editor that JUCE's VST3 hosting made
// (it embeds the plug-in's view through an XEmbedComponent); 0 while there is
// none yet. `display` is a connection of the host's own.
unsigned long findPluginWindow (juce::Component& hostedEditor, void* display);
