#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zal
{
// A full bank, the most any document from outside holds: 128 programs x ~250 elements, no attributes; 4x that.
constexpr int maxOutsideXmlNodes = 128 * 1024;

// Every document from outside (program files, community patches, host state,
// the bank file) goes through here: JUCE's parser spins on entity expansion,
// overflows its stack on deep nesting and spends time and memory on every
// element and attribute, so all three are bounded before parsing.
struct XmlGuardLimits
{
    size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 32;
    int maxNodes = maxOutsideXmlNodes; // elements and attributes together
};

// A host's state chunk holds one program state and a few options: about
// 10 KB for a factory sound, but a program's name, author and comment have
// no limit, and a program file of up to 16 MB (XmlGuardLimits' default) may
// bring the sound a project then saves. A full bank of 128 long programs
// (a 200-character name and author and a 4,000-character comment each, in
// Japanese) measures about 5.5 MB. Far beyond both is no state: it is refused
// before it is parsed.
constexpr size_t maxStateChunkBytes = 32 * 1024 * 1024;

struct GuardedXmlResult
{
    std::unique_ptr<juce::XmlElement> element; // null on failure
    juce::String error;                        // why it was refused or failed
};

// A document's bytes as text: UTF-16 with a byte order mark, else UTF-8 up to
// the first zero byte with every malformed sequence replaced.
juce::String outsideDocumentText (const void* data, size_t numBytes);

// Checks the text without parsing it, in one pass: size, no DOCTYPE or ENTITY
// declaration, nesting depth, the count of elements and attributes (what the
// parser's time and memory grow with). Returns an empty text when the
// document may be parsed.
juce::String checkOutsideXml (const char* utf8, size_t numBytes, const XmlGuardLimits& limits = {});

GuardedXmlResult parseOutsideXml (const juce::String& text, const XmlGuardLimits& limits = {});
GuardedXmlResult parseOutsideXml (const juce::File& file, const XmlGuardLimits& limits = {});

// The host's state chunk in JUCE's binary XML wrapper (AudioProcessor::copyXmlToBinary).
GuardedXmlResult parseOutsideXmlChunk (const void* data, size_t numBytes, const XmlGuardLimits& limits = {});
} // namespace zal
