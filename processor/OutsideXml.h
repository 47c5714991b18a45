#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zal
{
// A full bank, the most any document from outside holds: 128 programs of
// about 490 elements and texts each, no attributes; about twice that.
constexpr int maxOutsideXmlNodes = 128 * 1024;

// A host's state chunk holds one program state and a few options: about
// 10 KB for a factory sound, but a program's name, author and comment have
// no limit, and a program file of up to 16 MB (OutsideXmlLimits' default) may
// bring the sound a project then saves. A full bank of 128 long programs
// (a 200-character name and author and a 4,000-character comment each, in
// Japanese) measures about 5.5 MB. Far beyond both is no state: it is refused
// before it is read.
constexpr size_t maxStateChunkBytes = 32 * 1024 * 1024;

struct OutsideXmlLimits
{
    size_t maxBytes = 16 * 1024 * 1024;
    int maxDepth = 32;                 // elements nested in one another, the root being 1
    int maxNodes = maxOutsideXmlNodes; // elements, attributes and texts together
    // Text beside elements is left out instead of refused: for the bank and
    // its backups only, which an earlier version wrote so.
    bool dropTextBesideElements = false;
};

// The bank file and its backups: text beside elements, which an earlier
// version wrote into banks, is left out and the programs kept.
inline OutsideXmlLimits bankFileLimits (size_t maxBytes)
{
    OutsideXmlLimits limits;
    limits.maxBytes = maxBytes;
    limits.dropTextBesideElements = true;
    return limits;
}

// What a tree holds; for a refused document, what was read before the refusal.
struct OutsideXmlCounts
{
    int elements = 0;
    int attributes = 0;
    int texts = 0; // text elements
    int depth = 0;

    int nodes() const { return elements + attributes + texts; }
};

struct OutsideXmlResult
{
    std::unique_ptr<juce::XmlElement> element; // null when refused
    juce::String error;                        // why it was refused
    OutsideXmlCounts counts;
};

// Every document from outside (the host's state, program files, the bank and
// its backups, the settings file, community patches) is read here, never by
// JUCE's parser. The reader takes only what the program's own writers emit:
// an optional byte order mark and XML declaration, elements with quoted
// attributes, text, comments outside tags, the five named entities and
// character references; it refuses everything else (processing
// instructions, CDATA, DOCTYPE, unknown entities, unquoted values, a closing
// tag that does not match, text beside elements, anything after the root)
// with the reason and the byte of the document where it is. It builds the
// tree in one pass without recursion, counting each node against the limits
// before it allocates it; its texts and values hold at most maxBytes.
//
// Text keeps JUCE's reading: text that is only white space is left out,
// other text keeps its leading and trailing white space, CR LF and a lone CR
// in text become LF, attribute values are taken as they stand. Characters
// that XML 1.0 cannot hold (control characters other than tab, LF and CR,
// U+FFFE, U+FFFF, surrogates, code points past U+10FFFF), written plainly or
// as references by earlier versions, are left out; a malformed UTF-8
// sequence becomes U+FFFD.

// A document's bytes: UTF-16 with its byte order mark (up to the first zero
// code unit; a lone surrogate becomes U+FFFD; maxBytes holds for the bytes
// and for the text as UTF-8), else UTF-8 (with or without one) up to the
// first zero byte.
OutsideXmlResult parseOutsideXml (const void* data, size_t numBytes, const OutsideXmlLimits& limits = {});
OutsideXmlResult parseOutsideXml (const juce::String& text, const OutsideXmlLimits& limits = {});
OutsideXmlResult parseOutsideXml (const juce::File& file, const OutsideXmlLimits& limits = {});

// The host's state chunk in JUCE's binary XML wrapper (AudioProcessor::copyXmlToBinary),
// read where it lies.
OutsideXmlResult parseOutsideXmlChunk (const void* data, size_t numBytes, const OutsideXmlLimits& limits = {});
} // namespace zal
