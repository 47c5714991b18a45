#include "processor/OutsideXml.h"

#include "platform/WholeFileRead.h"
#include "processor/XmlCharacters.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zal
{
namespace
{
// Names are ASCII, as every writer of ours makes them.
constexpr size_t maxNameBytes = 256;
// Each different name becomes a string in JUCE's global pool, which keeps
// them in one sorted array: a program state holds about 250 of them.
constexpr size_t maxDifferentNames = 2048;
// XmlElement::setAttribute walks the element's attributes before it adds one.
constexpr int maxAttributesPerElement = 64;

constexpr bool isNameStart (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

constexpr bool isNameCharacter (unsigned char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The code point's UTF-8 bytes in out (room for four): their number.
size_t encodeUtf8 (std::uint32_t c, char* out)
{
    if (c < 0x80)
    {
        out[0] = (char) c;
        return 1;
    }
    if (c < 0x800)
    {
        out[0] = (char) (0xc0 | (c >> 6));
        out[1] = (char) (0x80 | (c & 0x3f));
        return 2;
    }
    if (c < 0x10000)
    {
        out[0] = (char) (0xe0 | (c >> 12));
        out[1] = (char) (0x80 | ((c >> 6) & 0x3f));
        out[2] = (char) (0x80 | (c & 0x3f));
        return 3;
    }
    out[0] = (char) (0xf0 | (c >> 18));
    out[1] = (char) (0x80 | ((c >> 12) & 0x3f));
    out[2] = (char) (0x80 | ((c >> 6) & 0x3f));
    out[3] = (char) (0x80 | (c & 0x3f));
    return 4;
}

bool equalsIgnoringAsciiCase (std::string_view text, std::string_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] >= 'A' && text[i] <= 'Z' ? (char) (text[i] - 'A' + 'a') : text[i]) != lowerCase[i])
            return false;
    return true;
}

// Only ever given bytes that are valid UTF-8: JUCE copies them unchecked.
juce::String stringOf (const char* start, const char* end)
{
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end));
}

// Where the bytes of a text go that cannot be taken as they stand: a first
// pass counts them, a second writes them into a string of exactly that size.
// So no text is held twice, and one refused for its size is never built.
struct ByteCount
{
    size_t bytes = 0;
    void append (const char*, size_t n) { bytes += n; }
};

struct ByteWriter
{
    char* out;
    void append (const char* from, size_t n)
    {
        std::memcpy (out, from, n);
        out += n;
    }
};

template <typename Sink>
void appendCharacter (Sink& sink, std::uint32_t c)
{
    char bytes[4];
    sink.append (bytes, encodeUtf8 (c, bytes));
}

// A string of `bytes` bytes of valid UTF-8, written by fill into a ByteWriter.
template <typename Fill>
juce::String exactString (size_t bytes, Fill&& fill)
{
    juce::String text;
    text.preallocateBytes (bytes);
    auto* start = text.getCharPointer().getAddress();
    ByteWriter writer { start };
    fill (writer);
    jassert ((size_t) (writer.out - start) == bytes);
    *writer.out = 0;
    return text;
}

// Where a document read as UTF-8 came from: a refusal names the byte of the
// source it read, not of the text it made.
struct Source
{
    bool utf16 = false;   // converted from UTF-16 after its byte order mark
    size_t numBytes = 0;  // of the source, byte order mark included

    size_t offsetOf (const char* begin, const char* at) const
    {
        if (! utf16)
            return (size_t) (at - begin);
        // Each character took two bytes in UTF-16, one beyond the basic plane four.
        size_t offset = 2;
        for (const auto* c = begin; c < at; ++c)
        {
            const auto b = (unsigned char) *c;
            offset += b < 0x80 ? 2 : b >= 0xf0 ? 4 : b >= 0xc0 ? 2 : 0;
        }
        // A last odd byte became U+FFFD too.
        return juce::jmin (offset, numBytes);
    }
};

class Reader
{
public:
    Reader (const char* text, size_t numBytes, const OutsideXmlLimits& limitsToUse, Source sourceOfText = {})
        : begin (text), p (text), end (text + numBytes), limits (limitsToUse), source (sourceOfText)
    {
    }

    ~Reader()
    {
        for (auto* e : pending)
            delete e;
        for (auto& frame : open)
            delete frame.element;
        delete root;
    }

    OutsideXmlResult read()
    {
        OutsideXmlResult result;
        if (readDocument())
        {
            result.element.reset (root);
            root = nullptr;
        }
        else
            result.error = error;
        result.counts = counts;
        return result;
    }

private:
    struct Frame
    {
        juce::XmlElement* element;
        const char* name;
        size_t nameLength;
        size_t firstChild; // its children not yet linked start here in `pending`
        const char* textAt = nullptr; // where its first text kept so far starts
        size_t textBytesKept = 0;     // in its texts kept so far
        bool hasElements = false;
    };

    const char* const begin;
    const char* p;
    const char* const end;
    const OutsideXmlLimits limits;
    const Source source;

    OutsideXmlCounts counts;
    size_t textBytes = 0; // in the tree's texts and attribute values
    juce::String error;

    std::vector<Frame> open;
    // Closed elements and texts waiting for their parent to close: linking
    // them then, last first, keeps each link O(1) (addChildElement walks the list).
    std::vector<juce::XmlElement*> pending;
    juce::XmlElement* root = nullptr;

    std::vector<juce::Identifier> names;
    std::unordered_map<std::string_view, int> nameIndices;
    std::vector<int> attributesOfElement;

    //==============================================================================
    bool fail (const char* at, const juce::String& why)
    {
        error = why + " (at byte " + juce::String ((juce::int64) source.offsetOf (begin, at)) + ")";
        return false;
    }

    bool startsWith (const char* at, const char* word) const
    {
        const auto n = std::strlen (word);
        return (size_t) (end - at) >= n && std::memcmp (at, word, n) == 0;
    }

    bool skipSpaces()
    {
        const auto* start = p;
        while (p < end && isXmlWhiteSpace ((unsigned char) *p))
            ++p;
        return p != start;
    }

    static juce::String nameOf (const Frame& frame) { return stringOf (frame.name, frame.name + frame.nameLength); }
    juce::String openName() const { return nameOf (open.back()); }

    // The tree's texts and values hold at most the document's cap: only
    // malformed bytes, three bytes each as U+FFFD, make a text longer than
    // its source.
    bool takeTextBytes (const char* at, size_t bytes)
    {
        if (bytes > limits.maxBytes - textBytes)
            return fail (at, "more than " + juce::String ((juce::int64) limits.maxBytes)
                                 + " bytes of text once malformed bytes become U+FFFD");
        textBytes += bytes;
        return true;
    }

    // An element is about to join the parent's children. Our writers never
    // put text beside elements; JUCE's single-line writer, which the settings
    // file's values pass through, crashes on an element that follows a text.
    bool elementJoins (Frame& parent)
    {
        parent.hasElements = true;
        if (parent.textAt == nullptr)
            return true;
        if (! limits.dropTextBesideElements)
            return fail (parent.textAt, "text beside elements in <" + nameOf (parent) + ">");
        // Its children so far are texts: they go.
        for (auto i = parent.firstChild; i < pending.size(); ++i)
            delete pending[i];
        counts.texts -= (int) (pending.size() - parent.firstChild);
        textBytes -= parent.textBytesKept;
        pending.resize (parent.firstChild);
        parent.textAt = nullptr;
        parent.textBytesKept = 0;
        return true;
    }

    // Markup that is not an element: what it is, for the reason given.
    bool failMarkup (const char* at)
    {
        if (startsWith (at, "<?"))
            return fail (at, "processing instruction");
        if (startsWith (at, "<![CDATA["))
            return fail (at, "CDATA section");
        if (startsWith (at, "<!DOCTYPE"))
            return fail (at, "DOCTYPE declaration");
        if (startsWith (at, "<!"))
            return fail (at, "markup declaration");
        if (startsWith (at, "</"))
            return fail (at, "closing tag without an opening tag");
        return fail (at, "'<' that starts no tag");
    }

    //==============================================================================
    bool readDocument()
    {
        if (p == end)
            return fail (p, "empty document");
        if (startsWith (p, "\xef\xbb\xbf"))
            p += 3;
        if (startsWith (p, "<?xml") && p + 5 < end && isXmlWhiteSpace ((unsigned char) p[5]) && ! readDeclaration())
            return false;

        if (! skipSpacesAndComments())
            return false;
        if (p == end)
            return fail (p, "no root element");
        if (*p != '<')
            return fail (p, "text before the root element");
        if (! readStartTag())
            return false;

        while (! open.empty())
        {
            if (p == end)
                return fail (p, "the document ends inside <" + openName() + ">");
            if (*p != '<' || startsWith (p, "<!--"))
            {
                if (! readText())
                    return false;
            }
            else if (p + 1 < end && p[1] == '/')
            {
                if (! readEndTag())
                    return false;
            }
            else if (! readStartTag())
                return false;
        }

        if (! skipSpacesAndComments())
            return false;
        if (p == end)
            return true;
        if (*p != '<')
            return fail (p, "text after the root element");
        if (p + 1 < end && isNameStart ((unsigned char) p[1]))
            return fail (p, "a second root element");
        return failMarkup (p);
    }

    // The XML declaration at the start: version, then optionally encoding
    // (UTF-8 or UTF-16) and standalone.
    bool readDeclaration()
    {
        const auto* at = p;
        p += 5;
        int seen = 0; // 1 version, 2 encoding, 3 standalone
        for (;;)
        {
            const bool spaced = skipSpaces();
            if (startsWith (p, "?>"))
            {
                p += 2;
                break;
            }
            if (p == end || ! spaced || ! isNameStart ((unsigned char) *p))
                return fail (at, "malformed XML declaration");
            const auto* nameStart = p;
            while (p < end && isNameCharacter ((unsigned char) *p))
                ++p;
            const std::string_view name (nameStart, (size_t) (p - nameStart));
            skipSpaces();
            if (p == end || *p != '=')
                return fail (at, "malformed XML declaration");
            ++p;
            skipSpaces();
            if (p == end || (*p != '"' && *p != '\''))
                return fail (at, "malformed XML declaration");
            const char quote = *p++;
            const auto* valueStart = p;
            while (p < end && *p != quote && p - valueStart < 32)
                ++p;
            if (p == end || *p != quote)
                return fail (at, "malformed XML declaration");
            // Compared as bytes: they are no text yet.
            const std::string_view value (valueStart, (size_t) (p - valueStart));
            ++p;

            if (name == "version" && seen == 0 && value.size() > 2 && value.substr (0, 2) == "1."
                && value.find_first_not_of ("0123456789", 2) == std::string_view::npos)
                seen = 1;
            else if (name == "encoding" && seen == 1)
            {
                if (! equalsIgnoringAsciiCase (value, "utf-8") && ! equalsIgnoringAsciiCase (value, "utf-16"))
                    return fail (valueStart, "the document's encoding is not UTF-8");
                seen = 2;
            }
            else if (name == "standalone" && (seen == 1 || seen == 2) && (value == "yes" || value == "no"))
                seen = 3;
            else
                return fail (at, "malformed XML declaration");
        }
        if (seen == 0)
            return fail (at, "malformed XML declaration");
        return true;
    }

    bool skipSpacesAndComments()
    {
        for (;;)
        {
            skipSpaces();
            if (! startsWith (p, "<!--"))
                return true;
            if (! skipComment())
                return false;
        }
    }

    bool skipComment()
    {
        const auto* at = p;
        p += 4;
        for (;;)
        {
            const auto* dash = static_cast<const char*> (std::memchr (p, '-', (size_t) (end - p)));
            if (dash == nullptr || end - dash < 3)
                return fail (at, "unterminated comment");
            p = dash + 1;
            if (*p != '-')
                continue;
            if (p[1] != '>')
                return fail (dash, "'--' inside a comment");
            p += 2;
            return true;
        }
    }

    //==============================================================================
    // A name at p (its first character already checked): its index in `names`.
    bool readName (int& index)
    {
        const auto* start = p;
        while (p < end && isNameCharacter ((unsigned char) *p))
            ++p;
        const auto length = (size_t) (p - start);
        if (length > maxNameBytes)
            return fail (start, "name longer than " + juce::String ((int) maxNameBytes) + " bytes");

        const std::string_view key (start, length);
        if (auto found = nameIndices.find (key); found != nameIndices.end())
        {
            index = found->second;
            return true;
        }
        if (names.size() >= maxDifferentNames)
            return fail (start, "more than " + juce::String ((int) maxDifferentNames) + " different names");
        index = (int) names.size();
        names.emplace_back (stringOf (start, p));
        nameIndices.emplace (key, index);
        return true;
    }

    bool countNode (const char* at)
    {
        if (counts.nodes() >= limits.maxNodes)
            return fail (at, "more than " + juce::String (limits.maxNodes) + " elements, attributes and texts");
        return true;
    }

    // p at '<' followed by anything but '/'.
    bool readStartTag()
    {
        const auto* tagStart = p++;
        if (p == end || ! isNameStart ((unsigned char) *p))
            return failMarkup (tagStart);
        if (! open.empty() && ! elementJoins (open.back()))
            return false;

        const auto* name = p;
        int nameIndex = 0;
        if (! readName (nameIndex))
            return false;
        const auto nameLength = (size_t) (p - name);
        if ((int) open.size() >= limits.maxDepth)
            return fail (tagStart, "elements nested deeper than " + juce::String (limits.maxDepth));
        if (! countNode (tagStart))
            return false;

        auto* element = new juce::XmlElement (names[(size_t) nameIndex]);
        open.push_back ({ element, name, nameLength, pending.size() });
        ++counts.elements;
        counts.depth = juce::jmax (counts.depth, (int) open.size());

        attributesOfElement.clear();
        for (;;)
        {
            const bool spaced = skipSpaces();
            if (p == end)
                return fail (tagStart, "unterminated tag <" + openName() + ">");
            if (*p == '>')
            {
                ++p;
                return true;
            }
            if (*p == '/')
            {
                if (p + 1 == end || p[1] != '>')
                    return fail (p, "'/' inside tag <" + openName() + ">");
                p += 2;
                closeElement();
                return true;
            }
            if (! isNameStart ((unsigned char) *p))
                return fail (p, "unexpected character in tag <" + openName() + ">");
            if (! spaced)
                return fail (p, "no white space before an attribute in tag <" + openName() + ">");
            if (! readAttribute (*element))
                return false;
        }
    }

    bool readAttribute (juce::XmlElement& element)
    {
        const auto* at = p;
        int nameIndex = 0;
        if (! readName (nameIndex))
            return false;
        const auto& name = names[(size_t) nameIndex];
        skipSpaces();
        if (p == end || *p != '=')
            return fail (at, "attribute " + name.toString() + " without a value");
        ++p;
        skipSpaces();
        if (p == end || (*p != '"' && *p != '\''))
            return fail (p, "value of attribute " + name.toString() + " without quotes");

        for (auto other : attributesOfElement)
            if (other == nameIndex)
                return fail (at, "attribute " + name.toString() + " given twice");
        if ((int) attributesOfElement.size() >= maxAttributesPerElement)
            return fail (at, "more than " + juce::String (maxAttributesPerElement) + " attributes in one element");
        if (! countNode (at))
            return false;
        attributesOfElement.push_back (nameIndex);

        juce::String value;
        if (! readAttributeValue (value))
            return false;
        element.setAttribute (name, value);
        ++counts.attributes;
        return true;
    }

    // p at the opening quote.
    bool readAttributeValue (juce::String& value)
    {
        const auto* quoteAt = p++;
        const auto* start = p;
        ByteCount count;
        bool rewritten = false;
        if (! scanAttributeValue (count, quoteAt, rewritten) || ! takeTextBytes (start, count.bytes))
            return false;
        if (! rewritten)
            value = stringOf (start, p);
        else
        {
            [[maybe_unused]] const auto* valueEnd = p;
            p = start;
            value = exactString (count.bytes, [&] (ByteWriter& writer) { scanAttributeValue (writer, quoteAt, rewritten); });
            jassert (p == valueEnd);
        }
        ++p;
        return true;
    }

    // The value from p up to its closing quote, where p stops.
    template <typename Sink>
    bool scanAttributeValue (Sink& sink, const char* quoteAt, bool& rewritten)
    {
        const char quote = *quoteAt;
        const auto* cleanFrom = p;
        for (;;)
        {
            if (p == end)
                return fail (quoteAt, "unterminated attribute value");
            const auto c = (unsigned char) *p;
            if (c == (unsigned char) quote)
                break;
            if (c == '<')
                return fail (p, "'<' inside an attribute value");
            if (c == '&')
            {
                sink.append (cleanFrom, (size_t) (p - cleanFrom));
                rewritten = true;
                std::uint32_t code = 0;
                if (! readReference (code))
                    return false;
                if (isXmlCharacter (code))
                    appendCharacter (sink, code);
                cleanFrom = p;
                continue;
            }
            if (c < 0x80)
            {
                if (c >= 0x20 || isXmlWhiteSpace (c))
                {
                    ++p;
                    continue;
                }
                // A control character XML cannot hold.
                sink.append (cleanFrom, (size_t) (p - cleanFrom));
                rewritten = true;
                cleanFrom = ++p;
                continue;
            }
            if (readMultibyte (sink, cleanFrom) != Multibyte::kept)
                rewritten = true;
        }
        sink.append (cleanFrom, (size_t) (p - cleanFrom));
        return true;
    }

    enum class Multibyte
    {
        kept,     // a character XML can hold, as it stands
        replaced, // a malformed sequence: U+FFFD
        dropped   // a character XML cannot hold
    };

    // A byte of 0x80 or above at p: steps over the character, rewriting it
    // when it cannot stay as it is.
    template <typename Sink>
    Multibyte readMultibyte (Sink& sink, const char*& cleanFrom)
    {
        std::uint32_t code = 0;
        const auto length = decodeUtf8 (reinterpret_cast<const unsigned char*> (p),
                                        reinterpret_cast<const unsigned char*> (end), code);
        if (length > 0 && isXmlCharacter (code))
        {
            p += length;
            return Multibyte::kept;
        }
        sink.append (cleanFrom, (size_t) (p - cleanFrom));
        const bool malformed = length == 0;
        if (malformed)
            sink.append ("\xef\xbf\xbd", 3);
        p += malformed ? 1 : length;
        cleanFrom = p;
        return malformed ? Multibyte::replaced : Multibyte::dropped;
    }

    // p at '&': the five named entities and character references.
    bool readReference (std::uint32_t& code)
    {
        const auto* at = p++;
        if (p < end && *p == '#')
        {
            ++p;
            const bool hex = p < end && *p == 'x';
            if (hex)
                ++p;
            std::uint32_t value = 0;
            int digits = 0;
            for (; p < end; ++p, ++digits)
            {
                int digit = -1;
                const auto c = (unsigned char) *p;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    break;
                // Past U+10FFFF it is no character: the value stops growing there.
                value = juce::jmin<std::uint32_t> (value * (hex ? 16u : 10u) + (std::uint32_t) digit, 0x110000u);
            }
            if (digits == 0 || p == end || *p != ';')
                return fail (at, "broken character reference");
            ++p;
            code = value;
            return true;
        }

        const auto* name = p;
        while (p < end && p - name < 8 && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
            ++p;
        const std::string_view entity (name, (size_t) (p - name));
        if (entity.empty())
            return fail (at, "'&' that starts no reference");
        if (p == end || *p != ';')
            return fail (at, "entity reference without ';'");
        ++p;
        if (entity == "amp")
            code = '&';
        else if (entity == "lt")
            code = '<';
        else if (entity == "gt")
            code = '>';
        else if (entity == "quot")
            code = '"';
        else if (entity == "apos")
            code = '\'';
        else
            return fail (at, "unknown entity &" + juce::String (std::string (entity)) + ";");
        return true;
    }

    struct TextScan
    {
        bool rewritten = false;          // not taken as it stands
        const char* contentAt = nullptr; // its first character other than white space
    };

    // Character data from p up to the next tag, references decoded and
    // comments left out; a text element when it holds more than white space.
    bool readText()
    {
        const auto* runStart = p;
        ByteCount count;
        TextScan scan;
        if (! scanText (count, scan))
            return false;
        if (scan.contentAt == nullptr)
            return true;

        auto& parent = open.back();
        if (parent.hasElements)
            return limits.dropTextBesideElements || fail (scan.contentAt, "text beside elements in <" + nameOf (parent) + ">");
        if (! countNode (runStart) || ! takeTextBytes (runStart, count.bytes))
            return false;
        juce::String text;
        if (! scan.rewritten)
            text = stringOf (runStart, p);
        else
        {
            [[maybe_unused]] const auto* textEnd = p;
            p = runStart;
            text = exactString (count.bytes, [this] (ByteWriter& writer) {
                TextScan again;
                scanText (writer, again);
            });
            jassert (p == textEnd);
        }
        pending.push_back (juce::XmlElement::createTextElement (text));
        ++counts.texts;
        parent.textBytesKept += count.bytes;
        if (parent.textAt == nullptr)
            parent.textAt = scan.contentAt;
        return true;
    }

    // The text from p up to the next tag, where p stops.
    template <typename Sink>
    bool scanText (Sink& sink, TextScan& scan)
    {
        const auto* runStart = p;
        const auto* cleanFrom = p;
        const auto rewrite = [&]
        {
            sink.append (cleanFrom, (size_t) (p - cleanFrom));
            scan.rewritten = true;
        };
        const auto content = [&scan] (const char* at)
        {
            if (scan.contentAt == nullptr)
                scan.contentAt = at;
        };

        while (p < end)
        {
            const auto c = (unsigned char) *p;
            if (c == '<')
            {
                if (! startsWith (p, "<!--"))
                    break;
                rewrite();
                if (! skipComment())
                    return false;
                cleanFrom = p;
                continue;
            }
            if (c == '&')
            {
                const auto* at = p;
                rewrite();
                std::uint32_t code = 0;
                if (! readReference (code))
                    return false;
                if (isXmlCharacter (code))
                {
                    appendCharacter (sink, code);
                    if (code > 0x7f || ! isXmlWhiteSpace ((unsigned char) code))
                        content (at);
                }
                cleanFrom = p;
                continue;
            }
            if (c < 0x80)
            {
                if (c > 0x20)
                {
                    if (c == '>' && p - runStart >= 2 && p[-1] == ']' && p[-2] == ']')
                        return fail (p - 2, "']]>' in text");
                    content (p);
                    ++p;
                    continue;
                }
                if (c == ' ' || c == '\t' || c == '\n')
                {
                    ++p;
                    continue;
                }
                rewrite();
                // CR LF and a lone CR become LF; other control characters XML cannot hold are left out.
                if (c == '\r')
                {
                    sink.append ("\n", 1);
                    if (++p < end && *p == '\n')
                        ++p;
                }
                else
                    ++p;
                cleanFrom = p;
                continue;
            }
            const auto* at = p;
            const auto kind = readMultibyte (sink, cleanFrom);
            if (kind != Multibyte::kept)
                scan.rewritten = true;
            if (kind != Multibyte::dropped)
                content (at);
        }
        sink.append (cleanFrom, (size_t) (p - cleanFrom));
        return true;
    }

    // p at "</".
    bool readEndTag()
    {
        const auto* at = p;
        p += 2;
        const auto* name = p;
        while (p < end && isNameCharacter ((unsigned char) *p))
            ++p;
        const auto& top = open.back();
        if ((size_t) (p - name) != top.nameLength || std::memcmp (name, top.name, top.nameLength) != 0)
            return fail (at, "closing tag does not match <" + openName() + ">");
        skipSpaces();
        if (p == end)
            return fail (at, "unterminated closing tag </" + openName() + ">");
        if (*p != '>')
            return fail (p, "unexpected character in closing tag </" + openName() + ">");
        ++p;
        closeElement();
        return true;
    }

    void closeElement()
    {
        const auto frame = open.back();
        open.pop_back();
        for (auto i = pending.size(); i > frame.firstChild; --i)
            frame.element->prependChildElement (pending[i - 1]);
        pending.resize (frame.firstChild);
        if (open.empty())
            root = frame.element;
        else
            pending.push_back (frame.element);
    }
};

OutsideXmlResult readUtf8 (const char* text, size_t numBytes, const OutsideXmlLimits& limits, Source source = {})
{
    if (text == nullptr || numBytes == 0)
        return { nullptr, "empty document", {} };
    if (numBytes > limits.maxBytes)
        return { nullptr, "document too large (" + juce::String ((juce::int64) numBytes) + " bytes, at most "
                              + juce::String ((juce::int64) limits.maxBytes) + ")", {} };
    return Reader (text, numBytes, limits, source).read();
}

bool isUtf16 (const unsigned char* bytes, size_t numBytes)
{
    return numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}

// The UTF-16 document after its byte order mark, as UTF-8 up to its first
// zero code unit: surrogate pairs decoded, a lone surrogate or a last odd
// byte as U+FFFD. Stops, false, where the text would pass maxBytes; `at` is
// then the byte of the source it stopped at.
template <typename Sink>
bool convertUtf16 (const unsigned char* bytes, size_t numBytes, size_t maxBytes, Sink& sink, size_t& at)
{
    const bool bigEndian = bytes[0] == 0xfe;
    const auto unitAt = [bytes, bigEndian] (size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t) (bytes[i] << 8 | bytes[i + 1]) : (std::uint32_t) (bytes[i + 1] << 8 | bytes[i]);
    };
    size_t written = 0;
    for (at = 2; at < numBytes;)
    {
        std::uint32_t code = 0xfffd;
        size_t used = 1;
        if (at + 1 < numBytes)
        {
            code = unitAt (at);
            used = 2;
            if (code == 0)
                break;
            if (code >= 0xd800 && code <= 0xdbff && at + 3 < numBytes)
                if (const auto low = unitAt (at + 2); low >= 0xdc00 && low <= 0xdfff)
                {
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    used = 4;
                }
            if (code >= 0xd800 && code <= 0xdfff)
                code = 0xfffd;
        }
        char utf8[4];
        const auto length = encodeUtf8 (code, utf8);
        if (length > maxBytes - written)
            return false;
        sink.append (utf8, length);
        written += length;
        at += used;
    }
    return true;
}

// The document's text as UTF-8, in a buffer of its exact size, or null and
// `refused` with the reason: the cap holds for the UTF-8 text as well.
std::unique_ptr<char[]> utf8FromUtf16 (const unsigned char* bytes, size_t numBytes, size_t maxBytes, size_t& length,
                                       OutsideXmlResult& refused)
{
    ByteCount count;
    size_t at = 0;
    if (! convertUtf16 (bytes, numBytes, maxBytes, count, at))
    {
        refused = { nullptr, "document too large as UTF-8 (more than " + juce::String ((juce::int64) maxBytes)
                                 + " bytes, passed at byte " + juce::String ((juce::int64) at) + ")", {} };
        return nullptr;
    }
    length = count.bytes;
    std::unique_ptr<char[]> text (new char[length + 1]);
    ByteWriter writer { text.get() };
    convertUtf16 (bytes, numBytes, maxBytes, writer, at);
    return text;
}

OutsideXmlResult readBytes (juce::MemoryBlock* owned, const void* data, size_t numBytes, const OutsideXmlLimits& limits)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (bytes == nullptr || numBytes == 0)
        return { nullptr, "empty document", {} };
    if (numBytes > limits.maxBytes)
        return readUtf8 (static_cast<const char*> (data), numBytes, limits);

    if (isUtf16 (bytes, numBytes))
    {
        size_t length = 0;
        OutsideXmlResult refused;
        const auto text = utf8FromUtf16 (bytes, numBytes, limits.maxBytes, length, refused);
        if (text == nullptr)
            return refused;
        // The file's bytes are not needed while the tree is built.
        if (owned != nullptr)
            owned->reset();
        return readUtf8 (text.get(), length, limits, { true, numBytes });
    }

    // The text ends at the first zero byte, as the bank's writer ends it.
    const auto* zero = static_cast<const unsigned char*> (std::memchr (bytes, 0, numBytes));
    return readUtf8 (static_cast<const char*> (data), zero != nullptr ? (size_t) (zero - bytes) : numBytes, limits);
}
} // namespace

OutsideXmlResult parseOutsideXml (const void* data, size_t numBytes, const OutsideXmlLimits& limits)
{
    return readBytes (nullptr, data, numBytes, limits);
}

OutsideXmlResult parseOutsideXml (const juce::String& text, const OutsideXmlLimits& limits)
{
    return readUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

OutsideXmlResult parseOutsideXml (const juce::File& file, const OutsideXmlLimits& limits)
{
    if (! file.exists())
        return { nullptr, "file not found", {} };

    // Only a regular file is read, without blocking and with the cap enforced
    // while reading: a pipe or a link to a device must neither hang nor grow.
    juce::MemoryBlock data;
    if (auto read = platform::readWholeFile (file, data, limits.maxBytes); read.failed())
        return { nullptr, read.getErrorMessage(), {} };
    return readBytes (&data, data.getData(), data.getSize(), limits);
}

OutsideXmlResult parseOutsideXmlChunk (const void* data, size_t numBytes, const OutsideXmlLimits& limits)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return { nullptr, "not a state chunk", {} };

    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    auto length = juce::jmin (declared, numBytes - 8);
    const auto* text = static_cast<const char*> (data) + 8;
    // The writer ends the text with a zero byte; stop at the first one. Only
    // the first maxBytes + 1 bytes are looked at: a chunk of many megabytes
    // is refused without walking through it.
    if (auto* zero = static_cast<const char*> (std::memchr (text, 0, juce::jmin (length, limits.maxBytes + 1))))
        length = (size_t) (zero - text);
    return readUtf8 (text, length, limits);
}
} // namespace zal
