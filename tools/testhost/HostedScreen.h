#pragma once

#include "tests/gui/RealScreen.h"

#include <functional>
#include <optional>

// What a player does and sees on a hosted editor's screen. `Pump` runs the
// plug-in's message loop for some milliseconds: JUCE's own loop when JUCE
// hosts the plug-in, the host's run loop in a plain VST3 host.
using Pump = std::function<void (int milliseconds)>;

// A click of the player's mouse at a screen point.
void clickAt (guitest::RealScreen& screen, juce::Point<int> point, const Pump& pump);

// Opens the plug-in's combo box at `box` with the pointer and returns the
// screen area of its menu; nothing when no menu came within three seconds.
// `display` is a connection of the host's own.
std::optional<juce::Rectangle<int>> openComboMenu (guitest::RealScreen& screen, void* display, juce::Point<int> box,
                                                   const Pump& pump);

// The centre of item `index` (from 0) of a menu of `count` items.
juce::Point<int> menuItemCentre (juce::Rectangle<int> menu, int index, int count);

// Writes a picture to $ZAL_TESTHOST_IMAGES, else to gui-images/ in the working folder.
void savePng (const juce::Image& image, const juce::String& name);
