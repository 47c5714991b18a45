#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zal::platform
{
struct WalkBounds
{
    int maxDepth;   // folder levels entered below the start
    int maxEntries; // names looked at, of any kind, in the whole walk
};

struct WalkEnd
{
    int entries = 0;           // names looked at
    bool depthBound = false;   // a folder was left out for its depth
    bool entryBound = false;   // the walk stopped at maxEntries
    bool stopped = false;      // `found` asked it to stop
};

// Gives every entry below `folder` that is not a folder (pipes and devices
// too: the reader decides) to `found` with its size in bytes, following
// links, level by level: the start's own files first, then those one folder
// down, and so on (each folder's entries as the system lists them), so a
// link to a large tree cannot crowd out the files above it. Each folder is
// entered once and each file given once, however many links lead to it: a
// link back up the tree, or two links to one place inside or outside it,
// neither loops nor repeats. `found` returns false to end the walk.
WalkEnd forEachFileBelow (const juce::File& folder, const WalkBounds& bounds,
                          const std::function<bool (const juce::File&, juce::int64 size)>& found);
} // namespace zal::platform
