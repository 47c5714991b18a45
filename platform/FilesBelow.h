#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zal::platform
{
// Gives every entry below `folder` that is not a folder (pipes and devices
// too: the reader decides) to `found`, following links, in the order
// a depth-first walk meets them (each folder's entries as the system lists
// them). Each folder is entered once and each file given once, however many
// links lead to it: a link back up the tree, or two links to one place
// inside or outside it, neither loops nor repeats.
void forEachFileBelow (const juce::File& folder, const std::function<void (const juce::File&)>& found);
} // namespace zal::platform
