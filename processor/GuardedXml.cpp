/*
 * Screens XML text with a byte scan and hands what passes to JUCE's parser. Text, file and chunk
 * input all end in checkOutsideXml followed by parseCheckedXml; the parser must not run first,
 * because the bounds are enforced in the scan alone. The scan builds no tree and does not match
 * tag names, so a document it accepts can still be malformed, and then the parser's error is
 * returned. File bytes become UTF-8 text before the check, chunk bytes after it.
 */
#include "processor/GuardedXml.h"

#include "platform/WholeFileRead.h"
#include "processor/OutsideText.h"

#include <cstring>

namespace zal
{
namespace
{
bool startsWith (const char* p, const char* end, const char* word)
{
    const auto n = std::strlen (word);
    // p must not lie past end: the difference would wrap to a huge size and the comparison would
    // read beyond the text.
    return (size_t) (end - p) >= n && std::memcmp (p, word, n) == 0;
}

const char* find (const char* p, const char* end, const char* word)
{
    const auto n = std::strlen (word);
    // Stops once fewer than n bytes are left, so no comparison reads past end.
    for (; (size_t) (end - p) >= n; ++p)
        if (std::memcmp (p, word, n) == 0)
            return p;
    return nullptr;
}

bool startsWithIgnoringCase (const char* p, const char* end, const char* word)
{
    // Just the text is folded to upper case, so word has to be given in upper case.
    for (; *word != 0; ++p, ++word)
        if (p >= end || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) *p)
                            != (juce::juce_wchar) (unsigned char) *word)
            return false;
    return true;
}
} // namespace

juce::String outsideDocumentText (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    // UTF-16 documents (with their byte order mark) are converted by JUCE.
    if (numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return juce::String::createStringFromData (data, (int) numBytes);
    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return textFromOutsideUtf8 (bytes + 3, numBytes - 3);
    return textFromOutsideUtf8 (data, numBytes);
}

juce::String checkOutsideXml (const char* text, size_t numBytes, const XmlGuardLimits& limits)
{
    if (text == nullptr || numBytes == 0)
        return "empty document";
    if (numBytes > limits.maxBytes)
        return "document too large";

    const char* p = text;
    const char* const end = text + numBytes;
    int depth = 0;
    int nodes = 0;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            // The search starts after the opener, so the dashes of "<!-->" do not count as the
            // close as well.
            auto* close = find (p + 4, end, "-->");
            if (close == nullptr)
                return "unterminated comment";
            p = close + 3;
        }
        else if (startsWith (p, end, "<![CDATA["))
        {
            auto* close = find (p + 9, end, "]]>");
            if (close == nullptr)
                return "unterminated CDATA section";
            p = close + 3;
        }
        else if (startsWith (p, end, "<!"))
        {
            // Both answers refuse; the test just picks the message. Comments and CDATA sections
            // also begin with "<!", so they have to be matched before this branch.
            if (startsWithIgnoringCase (p + 2, end, "DOCTYPE") || startsWithIgnoringCase (p + 2, end, "ENTITY"))
                return "DOCTYPE and ENTITY declarations are not accepted";
            return "markup declarations are not accepted";
        }
        else if (startsWith (p, end, "<?"))
        {
            auto* close = find (p + 2, end, "?>");
            if (close == nullptr)
                return "unterminated processing instruction";
            p = close + 2;
        }
        else
        {
            const bool closing = startsWith (p, end, "</");
            // Walk to the tag's end, counting quoted attribute values.
            const char* q = p + 1;
            char quote = 0;
            int attributes = 0;
            for (; q < end; ++q)
            {
                // A '>' inside quotes belongs to the value: in a tag with b="x>y" the walk goes on
                // to the '>' after the closing quote.
                if (quote != 0)
                {
                    if (*q == quote)
                        quote = 0;
                }
                else if (*q == '"' || *q == '\'')
                {
                    quote = *q;
                    ++attributes;
                }
                else if (*q == '>')
                    break;
            }
            // A quote left open ends here too, since it swallows everything up to the end.
            if (q >= end)
                return "unterminated tag";

            if (closing)
                --depth;
            else
            {
                // A tag ending in "/>" opens no level; q[-1] is then its slash. With maxDepth 32,
                // a 32nd open level passes and a 33rd is refused.
                if (q[-1] != '/' && ++depth > limits.maxDepth)
                    return "document nested too deeply";
                // An element counts as one plus its quoted values, so one with three attributes
                // adds 4. Testing after each tag ends the scan at the tag that passes the limit.
                nodes += 1 + attributes;
                if (nodes > limits.maxNodes)
                    return "document holds too many elements or attributes";
            }
            p = q + 1;
        }
    }
    return {};
}

namespace
{
GuardedXmlResult parseCheckedXml (const juce::String& text)
{
    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (true);
    auto element = document.getDocumentElement();
    if (element == nullptr)
        return { nullptr, document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                                    : juce::String ("not an XML document") };
    return { std::move (element), {} };
}
} // namespace

GuardedXmlResult parseOutsideXml (const juce::String& text, const XmlGuardLimits& limits)
{
    // The size limit applies to the text's UTF-8 bytes, not to its characters.
    if (auto problem = checkOutsideXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits); problem.isNotEmpty())
        return { nullptr, problem };
    return parseCheckedXml (text);
}

GuardedXmlResult parseOutsideXml (const juce::File& file, const XmlGuardLimits& limits)
{
    if (! file.exists())
        return { nullptr, "file not found" };

    // Only a regular file is read, without blocking and with the cap enforced
    // while reading: a pipe or a link to a device must neither hang nor grow.
    juce::MemoryBlock data;
    if (auto read = platform::readWholeFile (file, data, limits.maxBytes); read.failed())
        return { nullptr, read.getErrorMessage() };
    // The cap holds a second time for the converted text: a Japanese character of two bytes in
    // UTF-16 takes three in UTF-8, so a file just under the cap can still be refused here.
    return parseOutsideXml (outsideDocumentText (data.getData(), data.getSize()), limits);
}

GuardedXmlResult parseOutsideXmlChunk (const void* data, size_t numBytes, const XmlGuardLimits& limits)
{
    constexpr juce::uint32 magic = 0x21324356;
    // The header is eight bytes, the marker and then the text's length; a chunk with nothing after
    // it is refused as well.
    if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return { nullptr, "not a state chunk" };

    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto available = numBytes - 8;
    // The declared length counts only as far as bytes arrived: a chunk of 108 bytes that declares
    // 500 gives 100.
    auto length = juce::jmin (declared, available);
    const auto* text = static_cast<const char*> (data) + 8;
    // The writer ends the text with a zero byte; stop at the first one. Only
    // the first maxBytes + 1 bytes are looked at: a chunk of many megabytes
    // is refused without walking through it.
    if (auto* zero = static_cast<const char*> (std::memchr (text, 0, juce::jmin (length, limits.maxBytes + 1))))
        length = (size_t) (zero - text);
    // Checked as it came, before any copy: the markup is ASCII, which making
    // the text valid UTF-8 leaves as it is.
    if (auto problem = checkOutsideXml (text, length, limits); problem.isNotEmpty())
        return { nullptr, problem };
    return parseCheckedXml (textFromOutsideUtf8 (text, length));
}
} // namespace zal
