#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zal::platform
{
// A file name made from any text (a program's name, a host's, a reply's):
// invisible and format characters (zero-width and direction marks, the byte
// order mark, line and paragraph separators) go; characters a name cannot
// hold or a reader could take for something else (separators, wildcards,
// control and direction-override characters) become '_'; a leading run of
// blanks (any space, no-break and ideographic ones too), dots and '~' goes (a
// hidden file, the folder itself or its parent, a home folder); the text ends
// before maxTextBytes of UTF-8, whole characters only, and blanks at its end
// go, then `ending` follows. Text with nothing left gives `fallback` +
// `ending`. Time in proportion to the text's length.
juce::String plainFileName (const juce::String& text, const juce::String& ending, const juce::String& fallback);

// Room left in a 255-byte file name for an ending and for the hidden
// temporary name a replacement writes beside it.
constexpr size_t maxTextBytes = 200;

// The file called `name` directly inside `folder`, or nothing when `name`
// would be anything else: a separator ('/' or '\\'), ".", "..", a leading '~' (which JUCE
// takes for a home folder or a relative path), more than 255 bytes.
// Checked on the result: its parent is exactly `folder`.
std::optional<juce::File> childFile (const juce::File& folder, const juce::String& name);
} // namespace zal::platform
