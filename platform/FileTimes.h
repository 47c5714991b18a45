#pragma once

#include <juce_core/juce_core.h>

namespace zal::platform
{
// Last-write time of a file in milliseconds since 1970-01-01 UTC, with the
// sub-second part kept (JUCE's own file times drop it on Linux, so two saves
// within one second would look alike). Follows symbolic links; 0 when the
// file does not exist or cannot be examined.
juce::int64 lastWriteTimeMillis (const juce::File& file);

// Changes whenever the file is replaced or written, even twice within one
// millisecond (an atomic replace gives it a new inode): device, inode, size
// and last-write time in nanoseconds. Empty when the file does not exist.
juce::String fileStamp (const juce::File& file);
} // namespace zal::platform
