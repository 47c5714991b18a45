#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// Walks JSON text one character at a time, reading strings as JUCE's parser
// does (single-quoted ones too, a backslash escaping the next character), and
// counts how deep the arrays and objects outside strings nest. A closing
// bracket with nothing open counts as none.
class JsonScan
{
public:
    enum class Step
    {
        inString, // inside a string, or a quote opening one
        open,     // '[' or '{': one level deeper
        close,    // ']' or '}' closing an open level
        other     // anything else outside strings, an unmatched closer too
    };

    Step next (juce::juce_wchar c);
    int depth() const { return level; }

private:
    int level = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;
};

// Moves p past the one JSON value that starts there (after white space), its
// structure as JUCE's parser reads it: objects, arrays, strings in either
// quote, and bare words for numbers and literals. False, with p where the
// structure broke, for an unterminated string, a bracket without its
// partner, a missing separator or a nesting deeper than maxDepth.
bool skipJsonValue (juce::String::CharPointerType& p, int maxDepth);
} // namespace zal
