#pragma once

#include <juce_core/juce_core.h>

// The folders the program bank and the user programs live in. Each call
// creates the folders that are missing, so a user who deleted them gets them back.
juce::File getRoamingAppDataFolder();
juce::URL getAppDataFolder();
juce::File getUserSoundsFolder();
