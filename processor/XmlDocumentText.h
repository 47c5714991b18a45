#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// Every file and state the program writes is well-formed XML 1.0. JUCE's
// writer escapes each character XML 1.0 cannot hold (a control character, a
// surrogate, U+FFFE, U+FFFF, a code point past U+10FFFF, as a name read from
// an old file may hold) as a character reference, which XML 1.0 forbids as
// well: these are left out of the text.
juce::String xmlDocumentText (const juce::XmlElement& element,
                              const juce::XmlElement::TextFormat& format = juce::XmlElement::TextFormat());

// The host's state chunk: JUCE's binary XML wrapper
// (AudioProcessor::copyXmlToBinary) around the single-line text.
void writeXmlStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination);
} // namespace zal
