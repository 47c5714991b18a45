#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// A program's texts as a document brings them: each cut to its limit in
// ZalProgram (name, author, comment, patch digest) where the document is
// taken in, so that whatever the program holds it can write back.
juce::String cutProgramText (const juce::String& text, int maxCharacters);

// The texts of a program state (ZALState > CurrentProgram > ZALProgram).
void cutProgramTexts (juce::XmlElement& state);

// The texts of every program state in a bank or a bank backup.
void cutBankProgramTexts (juce::XmlElement& bank);
} // namespace zal
