#pragma once

#include <juce_core/juce_core.h>

namespace zal::platform
{
// The per-user folders the program keeps its files in. On Linux they follow
// HOME: roaming application data is ~/.config, documents is the XDG documents
// folder (else ~/Documents).
juce::File roamingAppDataFolder();
juce::File documentsFolder();
} // namespace zal::platform
