#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <vector>

// A string of the given code points as JUCE stores them: surrogates and code
// points past U+10FFFF included, as JUCE's parser made them from references.
inline juce::String codePointText (std::initializer_list<juce::juce_wchar> codePoints)
{
    std::vector<juce::juce_wchar> text (codePoints);
    text.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (text.data()));
}
