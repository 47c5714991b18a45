#pragma once

#include <juce_core/juce_core.h>

namespace kdjuce::cloud
{
// Token files hold credentials: the file is written 0600 inside a folder made
// 0700, through a temporary file beside it that is renamed over the target.
// Line feeds in the text are written as CR LF (as replaceWithText does).
bool writePrivateTextFile(const juce::File& file, const juce::String& text);
} // namespace kdjuce::cloud
