#pragma once

#include "processor/OutsideXml.h"

#include <juce_core/juce_core.h>

namespace zal
{
// Every file and state the program writes is well-formed XML 1.0 in UTF-8,
// laid out as JUCE's writer lays it out (declaration, line ends, indent,
// attributes wrapped after lineWrapLength bytes). Each character stands as
// itself; only what XML requires is escaped: '&' and '<', '>' after "]]",
// the quote in attribute values, a CR in text (a reader turns a plain one
// into LF) and tab, LF and CR in attribute values (a reader turns plain
// ones into spaces). Characters XML 1.0 cannot hold (a control character, a
// surrogate, U+FFFE, U+FFFF, a code point past U+10FFFF, as a name from an
// old file may hold) are left out; a malformed UTF-8 sequence becomes
// U+FFFD, as our reader takes it.
juce::String xmlDocumentText (const juce::XmlElement& element,
                              const juce::XmlElement::TextFormat& format = juce::XmlElement::TextFormat());

// The document's text when our reader takes it back within the limits its
// reader applies (bytes, depth, elements, attributes and texts, no text
// beside elements); otherwise no text and the reason.
struct CheckedXmlText
{
    juce::String text;
    juce::String whyNot; // empty when the text is there

    bool wasOk() const { return whyNot.isEmpty(); }
};

CheckedXmlText xmlDocumentTextWithin (const juce::XmlElement& element, const OutsideXmlLimits& limits,
                                      const juce::XmlElement::TextFormat& format = juce::XmlElement::TextFormat());

// The host's state chunk: JUCE's binary XML wrapper
// (AudioProcessor::copyXmlToBinary) around the single-line text. A state the
// reader of host states would refuse is not written: false, the destination
// as it was, and the reason in whyNot.
bool writeXmlStateChunk (const juce::XmlElement& element, juce::MemoryBlock& destination,
                         juce::String* whyNot = nullptr);
} // namespace zal
