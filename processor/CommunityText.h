#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// Every UTF-8 byte that is not an ASCII letter, digit or one of _ - . ~ ( )
// becomes %XX (upper-case hex): the upload's header values.
juce::String percentEncodeHeaderValue (const juce::String& text);

// One URL path segment from outside text: only unreserved bytes stay; "/" and
// dot segments are encoded too, so the text can neither add segments nor climb.
juce::String percentEncodePathSegment (const juce::String& text);

// A path of segments separated by "/": each segment encoded as above, the
// separators kept; empty segments are kept empty.
juce::String percentEncodePath (const juce::String& path);

// The text as a JSON string literal, quotes included.
juce::String jsonQuoted (const juce::String& text);

// True when the text holds a control character (CR, LF, tab, NUL, DEL, C1)
// that must never reach a header line.
bool containsControlCharacters (const juce::String& text);

// Checks JSON text before it reaches JUCE's recursive parser: false when its
// arrays and objects nest deeper than maxDepth. Brackets inside strings do
// not count; strings in single quotes, which JUCE also reads, are strings too.
bool jsonNestingWithin (const juce::String& text, int maxDepth);

// "Name: value", or "Name;" when the value is empty: curl drops a header line
// whose value is empty, and "Name;" is how it sends one with an empty value.
juce::String headerLine (const juce::String& name, const juce::String& value);
} // namespace zal
