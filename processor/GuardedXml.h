#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zal
{
// Every document from outside (program files, community patches, host state,
// the bank file) goes through here: JUCE's parser spins on entity expansion
// and overflows its stack on deep nesting, so both are refused before parsing.
struct XmlGuardLimits
{
    size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 32;
};

// A host's state chunk holds one program state and a few options, about
// 10 KB: anything far beyond is refused before it is parsed, so no accepted
// chunk holds the host up.
constexpr size_t maxStateChunkBytes = 1024 * 1024;

struct GuardedXmlResult
{
    std::unique_ptr<juce::XmlElement> element; // null on failure
    juce::String error;                        // why it was refused or failed
};

// A document's bytes as text: UTF-16 with a byte order mark, else UTF-8 up to
// the first zero byte with every malformed sequence replaced.
juce::String outsideDocumentText (const void* data, size_t numBytes);

// Checks the text without parsing it: size, no DOCTYPE or ENTITY declaration,
// nesting depth. Returns an empty text when the document may be parsed.
juce::String checkOutsideXml (const char* utf8, size_t numBytes, const XmlGuardLimits& limits = {});

GuardedXmlResult parseOutsideXml (const juce::String& text, const XmlGuardLimits& limits = {});
GuardedXmlResult parseOutsideXml (const juce::File& file, const XmlGuardLimits& limits = {});

// The host's state chunk in JUCE's binary XML wrapper (AudioProcessor::copyXmlToBinary).
GuardedXmlResult parseOutsideXmlChunk (const void* data, size_t numBytes, const XmlGuardLimits& limits = {});
} // namespace zal
