/*
 * Tests the XML reader zal::parseOutsideXml with random documents and trees drawn from a seed. In
 * run, a Generator document, mutated about half the time, goes to check, and one input in eight is
 * a random tree that checkWrittenTree writes out and reads back. check holds the reader's answer
 * against its limits and counts, the program's writer, JUCE's parser, a reading as a bank and a
 * UTF-16 copy. The checks share one convention: an empty string means no problem, other text
 * describes one. The first problem ends the run, and a failing document is shrunk before it is
 * reported.
 */
#include "tools/outside_xml_fuzz/OutsideXmlFuzz.h"

#include "processor/XmlCharacters.h"
#include "processor/XmlDocumentText.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace outsidexml
{
namespace
{
// Every choice of an input comes from here, so the seed alone fixes the input. Adding, removing or
// reordering a draw anywhere in the generators changes all later inputs of that seed, and a seed
// noted earlier no longer brings back its finding.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        // splitmix64: the same numbers on every machine and library.
        auto z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // Gives 0 to n - 1. The remainder is taken in unsigned 64 bits before narrowing, so it cannot
    // be negative. For n of 1 or less the answer is 0 and no number is drawn, so the state does
    // not move.
    int below (int n) { return n <= 1 ? 0 : (int) (next() % (std::uint64_t) n); }
    // With 0 this is false for every draw and with 100 it is true for every draw, as below gives 0
    // to 99. A number is drawn in both cases.
    bool chance (int percent) { return below (100) < percent; }

    template <typename T, size_t N>
    const T& pick (const T (&items)[N])
    {
        return items[(size_t) below ((int) N)];
    }

private:
    std::uint64_t state;
};

//==============================================================================
// Strict UTF-8, written apart from the reader's own decoder.
bool nextCodePoint (const std::string& s, size_t& i, std::uint32_t& code)
{
    // The caller must keep i below the size. On success i moves past the whole sequence; on
    // failure it stays where it was, while code may already hold a partial value.
    const auto b = (unsigned char) s[i];
    int extra = 0;
    std::uint32_t min = 0;
    if (b < 0x80)
    {
        code = b;
        ++i;
        return true;
    }
    // The leading bits give the number of bytes that follow, and min is the smallest code point
    // that needs this length. A stray continuation byte such as 0x80 matches no pattern and fails.
    if ((b & 0xe0) == 0xc0)
    {
        extra = 1;
        code = b & 0x1fu;
        min = 0x80;
    }
    else if ((b & 0xf0) == 0xe0)
    {
        extra = 2;
        code = b & 0x0fu;
        min = 0x800;
    }
    else if ((b & 0xf8) == 0xf0)
    {
        extra = 3;
        code = b & 0x07u;
        min = 0x10000;
    }
    else
        return false;
    // All following bytes must be present before they are read. A lone 0xc3 at the end has i = 0,
    // extra = 1 and size 1, so 1 >= 1 refuses it.
    if (i + (size_t) extra >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k)
    {
        const auto c = (unsigned char) s[i + (size_t) k];
        if ((c & 0xc0) != 0x80)
            return false;
        // Each continuation byte adds six bits. For c3 a9 the start is 3, then (3 << 6) | 0x29
        // gives 0xe9.
        code = (code << 6) | (c & 0x3fu);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. c0 80 decodes to 0,
    // which is below its min of 0x80; ed a0 80 decodes to 0xd800, a surrogate.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return false;
    i += (size_t) extra + 1;
    return true;
}

bool isValidUtf8 (const std::string& s)
{
    std::uint32_t code = 0;
    // The loop has no step of its own because nextCodePoint moves i. It ends since each success
    // moves i by at least one byte and a failure returns. An empty string is valid.
    for (size_t i = 0; i < s.size();)
        if (! nextCodePoint (s, i, code))
            return false;
    return true;
}

// Valid UTF-8 of characters XML can hold.
bool isCleanText (const std::string& s)
{
    std::uint32_t code = 0;
    for (size_t i = 0; i < s.size();)
        if (! nextCodePoint (s, i, code) || ! zal::isXmlCharacter (code))
            return false;
    return true;
}

// An empty string counts as white space only. tokensOf relies on this to drop a text that lost all
// its characters in withoutUnwritable.
bool isXmlWhiteSpaceOnly (const std::string& s)
{
    for (auto c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    return true;
}

// Copies the stored bytes unfiltered, so a character that XML cannot hold is still there for
// isCleanText to find.
std::string bytesOf (const juce::String& s)
{
    return std::string (s.toRawUTF8(), s.getNumBytesAsUTF8());
}

// The string as JUCE walks it, less the characters XML cannot hold.
std::string withoutUnwritable (const juce::String& s)
{
    std::string out;
    for (auto p = s.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (std::uint32_t) p.getAndAdvance();
        if (! zal::isXmlCharacter (c))
            continue;
        juce::CharPointer_UTF8::CharType buffer[8] = {};
        juce::CharPointer_UTF8 writer (buffer);
        // write moves the pointer on past what it wrote, so its distance from the buffer is the
        // length of the encoded character, at most 4 of the 8 bytes.
        writer.write ((juce::juce_wchar) c);
        out.append (buffer, (size_t) (writer.getAddress() - buffer));
    }
    return out;
}

std::string withLfLineEnds (const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '\r')
            out += s[i];
        else
        {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        }
    }
    return out;
}

//==============================================================================
// A tree as a flat list of tokens, walked without recursion.
struct Token
{
    char kind; // 'E' element, 'A' attribute, 'T' text, '/' end of element
    std::string name;
    std::string value;

    // Attribute tokens compare in the order they stand in, so two elements with the same
    // attributes in another order count as different.
    bool operator== (const Token& other) const { return kind == other.kind && name == other.name && value == other.value; }
};

// The allowances tokensOf makes for one side of a comparison, so that a tree can be set against
// one from a reader that is expected to have done the same already. With the defaults the tree is
// taken as it is, which is the strictest comparison.
struct Reading
{
    bool mergeAdjacentTexts = false;
    bool dropUnwritable = false;   // leave out what XML cannot hold (as the writer does)
    bool lfLineEnds = false;       // texts: CR LF and CR as LF (as a reader takes them)
    bool dropWhiteSpaceOnly = false;
    bool dropTextBesideElements = false; // an element with elements keeps no text (as a bank is read)
};

// Looks at direct children only; texts are skipped, so an element with nothing but texts gives
// false.
bool hasElementChild (const juce::XmlElement& e)
{
    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (! child->isTextElement())
            return true;
    return false;
}

// Visits the tree in document order with a stack of its own, so a deeply nested tree cannot
// exhaust the call stack. Each frame remembers the next child to visit; when there is none, the
// element is closed and its parent goes on from where it stood.
std::vector<Token> tokensOf (const juce::XmlElement& root, Reading how)
{
    const auto text = [&how] (const juce::String& s) { return how.dropUnwritable ? withoutUnwritable (s) : bytesOf (s); };
    std::vector<Token> tokens;
    const auto open = [&] (const juce::XmlElement& e)
    {
        tokens.push_back ({ 'E', bytesOf (e.getTagName()), {} });
        for (int i = 0; i < e.getNumAttributes(); ++i)
            tokens.push_back ({ 'A', bytesOf (e.getAttributeName (i)), text (e.getAttributeValue (i)) });
    };

    struct Frame
    {
        const juce::XmlElement* next; // the next child to visit
        // Worked out once when the element is opened, because a text may come before the first
        // child element and must be dropped as well.
        bool dropTexts;
    };
    std::vector<Frame> stack;
    const auto frameOf = [&how] (const juce::XmlElement& e) {
        return Frame { e.getFirstChildElement(), how.dropTextBesideElements && hasElementChild (e) };
    };
    open (root);
    stack.push_back (frameOf (root));
    while (! stack.empty())
    {
        auto* child = stack.back().next;
        if (child == nullptr)
        {
            // The end token keeps the nesting in the flat list. Without it, an element b followed
            // by its sibling c would give the same tokens as a b that holds c.
            tokens.push_back ({ '/', {}, {} });
            stack.pop_back();
            continue;
        }
        // Move on to the next sibling before a child element is pushed: after the push, back() is
        // the child's frame and no longer this one.
        stack.back().next = child->getNextElement();
        if (! child->isTextElement())
        {
            open (*child);
            stack.push_back (frameOf (*child));
            continue;
        }
        if (stack.back().dropTexts)
            continue;
        auto content = text (child->getText());
        // Adjacent texts are joined before the white space test below, and the order matters. The
        // texts " " and "a" become one text " a", where testing each alone would drop the blank
        // and leave "a". The loop also moves next past the texts it takes, so they are not visited
        // again.
        if (how.mergeAdjacentTexts)
            while (stack.back().next != nullptr && stack.back().next->isTextElement())
            {
                content += text (stack.back().next->getText());
                stack.back().next = stack.back().next->getNextElement();
            }
        if (how.lfLineEnds)
            content = withLfLineEnds (content);
        // By now unwritable characters are gone if dropUnwritable is set, so a text made of
        // nothing else is empty here and is dropped too.
        if (how.dropWhiteSpaceOnly && isXmlWhiteSpaceOnly (content))
            continue;
        tokens.push_back ({ 'T', {}, content });
    }
    return tokens;
}

// Gives a short form for messages, which is not XML: an element a with the attribute name of value
// 1 and the text abc becomes <a name="1" T"abc" />.
std::string describe (const std::vector<Token>& tokens)
{
    std::string out;
    for (auto& t : tokens)
    {
        switch (t.kind)
        {
            case 'E': out += "<" + t.name; break;
            case 'A': out += " " + t.name + "=" + printable (t.value); break;
            case 'T': out += " T" + printable (t.value); break;
            default: out += " />"; break;
        }
    }
    return out;
}

// Returns an empty string when both lists are equal, otherwise both lists in full after the name
// of the comparison.
std::string compare (const std::vector<Token>& expected, const std::vector<Token>& actual, const char* what)
{
    if (expected == actual)
        return {};
    return std::string (what) + ": expected " + describe (expected) + " but got " + describe (actual);
}

//==============================================================================
// What the tree holds, walked without recursion; a problem with its texts.
struct Census
{
    zal::OutsideXmlCounts counts;
    std::string problem;
};

// Counts the tree afresh, so that checkAnswer can hold the reader's own counts against it.
// Children are popped last first, which does not matter for the totals. A later problem overwrites
// an earlier one, so the message names the last one met.
Census census (const juce::XmlElement& root)
{
    Census c;
    struct Frame
    {
        const juce::XmlElement* element;
        int depth;
    };
    std::vector<Frame> stack { { &root, 1 } };
    while (! stack.empty())
    {
        // Taken as a copy, because pop_back destroys the entry and the pushes below may move the
        // rest of the stack.
        const auto frame = stack.back();
        stack.pop_back();
        const auto& e = *frame.element;
        if (e.isTextElement())
        {
            ++c.counts.texts;
            const auto text = bytesOf (e.getText());
            if (! isCleanText (text))
                c.problem = "a text that XML cannot hold: " + printable (text);
            else if (isXmlWhiteSpaceOnly (text))
                c.problem = "a text of white space only: " + printable (text);
            continue;
        }
        ++c.counts.elements;
        // The root has depth 1 and only elements count towards the depth. A text returns to the
        // loop above, before this line, so a text in the root leaves the depth at 1.
        c.counts.depth = juce::jmax (c.counts.depth, frame.depth);
        c.counts.attributes += e.getNumAttributes();
        for (int i = 0; i < e.getNumAttributes(); ++i)
            if (! isCleanText (bytesOf (e.getAttributeValue (i))))
                c.problem = "an attribute value that XML cannot hold: " + printable (bytesOf (e.getAttributeValue (i)));
        if (! isCleanText (bytesOf (e.getTagName())))
            c.problem = "a name that XML cannot hold";
        for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
            stack.push_back ({ child, frame.depth + 1 });
    }
    return c;
}

std::string countsText (const zal::OutsideXmlCounts& c)
{
    return std::to_string (c.elements) + " elements, " + std::to_string (c.attributes) + " attributes, "
           + std::to_string (c.texts) + " texts, depth " + std::to_string (c.depth);
}

// JUCE's parser reads an accepted document as the program always did, and
// safely: the document is valid UTF-8 and its character references name
// characters with few digits. (JUCE reads more than 8 hex or 12 decimal
// digits wrongly, and makes other characters of code points past U+10FFFF:
// &#x410000; becomes U+10000.)
bool juceMayRead (const std::string& document)
{
    if (! isValidUtf8 (document))
        return false;
    for (size_t at = document.find ("&#"); at != std::string::npos; at = document.find ("&#", at + 2))
    {
        size_t i = at + 2;
        const bool hex = i < document.size() && document[i] == 'x';
        if (hex)
            ++i;
        const auto end = document.find (';', i);
        // The length is tested first, so the number read below has at most 7 digits and fits.
        // 1114112 has 7 digits but equals 0x110000 and fails the range test, while 00000065 has 8
        // digits and is turned away although it names the letter A.
        if (end == std::string::npos || end - i > 7)
            return false;
        if (std::strtoul (document.substr (i, end - i).c_str(), nullptr, hex ? 16 : 10) > 0x10ffff)
            return false;
    }
    return true;
}

zal::OutsideXmlResult read (const std::string& document, const zal::OutsideXmlLimits& limits)
{
    return zal::parseOutsideXml (document.data(), document.size(), limits);
}

// Lifts only the byte limit. Needed where a text is derived from the document and may be longer
// than it, so that its length alone does not cause a refusal; the depth and node limits stay in
// force.
zal::OutsideXmlLimits wide (zal::OutsideXmlLimits limits)
{
    limits.maxBytes = std::numeric_limits<size_t>::max();
    return limits;
}

bool sameCounts (const zal::OutsideXmlCounts& a, const zal::OutsideXmlCounts& b)
{
    return a.elements == b.elements && a.attributes == b.attributes && a.texts == b.texts && a.depth == b.depth;
}

// The reader's answer for the document, read with the limits, against its tree.
std::string checkAnswer (const std::string& document, const zal::OutsideXmlResult& result,
                         const zal::OutsideXmlLimits& limits, Totals* totals)
{
    const auto& counted = result.counts;
    // Tested before the refusal is looked at, so a refused document too must show that the reader
    // stopped within its limits.
    if (counted.nodes() > limits.maxNodes || counted.depth > limits.maxDepth)
        return "the reader went past its limits: " + countsText (counted);

    if (result.element == nullptr)
    {
        if (totals != nullptr)
            ++totals->refused;
        // A refusal is a correct answer as long as it gives a reason. Nothing more can be compared
        // without a tree.
        return result.error.isEmpty() ? "refused without a reason" : std::string();
    }
    if (totals != nullptr)
        ++totals->accepted;
    if (result.error.isNotEmpty())
        return "accepted with an error: " + bytesOf (result.error);

    const auto found = census (*result.element);
    if (! sameCounts (found.counts, counted))
        return "the tree holds " + countsText (found.counts) + ", the reader counted " + countsText (counted);
    if (! found.problem.empty())
        return found.problem;

    // Written by the program's writer, the tree reads back the same.
    const auto written = bytesOf (zal::xmlDocumentText (*result.element));
    // Even a tree read as a bank is read back with text beside elements refused. This shows that
    // the dropped texts are really gone from the tree.
    auto strict = wide (limits);
    strict.dropTextBesideElements = false;
    const auto again = read (written, strict);
    if (again.element == nullptr)
        return "the writer's text of the tree is refused: " + bytesOf (again.error) + " in " + printable (written);
    // Left at its defaults: the tree came from the reader, so it must come back from the writer
    // with the same texts, neither joined nor dropped.
    Reading asWritten;
    if (auto problem = compare (tokensOf (*result.element, asWritten), tokensOf (*again.element, {}), "read back");
        ! problem.empty())
        return problem;

    // JUCE's parser, as the program used it before, reads the same tree.
    const bool utf16 = document.rfind ("\xff\xfe", 0) == 0 || document.rfind ("\xfe\xff", 0) == 0;
    // The comparison uses the text before the first zero byte, or all of it if there is none,
    // since find then gives npos. A leading UTF-8 mark is removed below.
    auto text = document.substr (0, document.find ('\0'));
    if (text.rfind ("\xef\xbb\xbf", 0) == 0)
        text.erase (0, 3);
    // Such a document has no JUCE reading to compare with, so the check ends without a problem and
    // comparedWithJuce is not raised.
    if (utf16 || ! juceMayRead (text))
        return {};
    if (totals != nullptr)
        ++totals->comparedWithJuce;
    juce::XmlDocument parser (juce::String::fromUTF8 (text.data(), (int) text.size()));
    parser.setEmptyTextElementsIgnored (true);
    const auto theirs = parser.getDocumentElement();
    if (theirs == nullptr)
        return "JUCE's parser refuses it: " + bytesOf (parser.getLastParseError());
    // The allowances go to JUCE's tree alone. The reader's tree is taken as it is, so it must
    // already have joined its texts and left out blank and unwritable ones.
    Reading asJuceReads;
    asJuceReads.mergeAdjacentTexts = true;
    asJuceReads.dropUnwritable = true;
    asJuceReads.dropWhiteSpaceOnly = true;
    asJuceReads.dropTextBesideElements = limits.dropTextBesideElements;
    return compare (tokensOf (*theirs, asJuceReads), tokensOf (*result.element, {}), "JUCE's parser");
}

// Read as a bank, the document gives the same answer unless text beside
// elements is what the reader refused it for.
std::string checkAsBank (const std::string& document, const zal::OutsideXmlResult& strict,
                         const zal::OutsideXmlLimits& limits, Totals* totals)
{
    auto bankLimits = limits;
    bankLimits.dropTextBesideElements = true;
    const auto bank = read (document, bankLimits);
    // The bank setting may change the answer for this one refusal. In all other cases the error
    // text, the acceptance and the tree must be the same in both readings.
    if (strict.element != nullptr || ! strict.error.contains ("text beside elements"))
    {
        if (bank.error != strict.error || (bank.element == nullptr) != (strict.element == nullptr))
            return "read as a bank: \"" + bytesOf (bank.error) + "\" where the document read \"" + bytesOf (strict.error) + "\"";
        if (bank.element != nullptr)
            return compare (tokensOf (*strict.element, {}), tokensOf (*bank.element, {}), "read as a bank");
        return {};
    }
    if (bank.error.contains ("text beside elements"))
        return "read as a bank, refused for text beside elements: " + bytesOf (bank.error);
    if (totals != nullptr && bank.element != nullptr)
        ++totals->readAsBanks;
    // Passes no totals, because the document was already counted as refused in its strict reading;
    // counting the bank's tree as accepted would enter it twice.
    return checkAnswer (document, bank, bankLimits, nullptr);
}

// The UTF-16 bytes of valid UTF-8, after the byte order mark.
std::string utf16Of (const std::string& utf8, bool bigEndian)
{
    std::string out (bigEndian ? "\xfe\xff" : "\xff\xfe");
    const auto unit = [&out, bigEndian] (std::uint32_t u) {
        const char high = (char) (u >> 8), low = (char) (u & 0xff);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    std::uint32_t code = 0;
    for (size_t i = 0; i < utf8.size() && nextCodePoint (utf8, i, code);)
    {
        if (code < 0x10000)
            unit (code);
        else
        {
            // Code points from 0x10000 up become a surrogate pair. U+1F3B5 less 0x10000 is 0xf3b5;
            // its upper bits 0x3c give 0xd83c and its lower ten bits 0x3b5 give 0xdfb5.
            unit (0xd800 + ((code - 0x10000) >> 10));
            unit (0xdc00 + ((code - 0x10000) & 0x3ff));
        }
    }
    return out;
}

// The refusal of the UTF-8 text as the UTF-16 document must word it: the
// same reason, at the same place counted in UTF-16 bytes.
std::string asUtf16Refusal (const std::string& error, const std::string& utf8)
{
    const std::string marker = " (at byte ";
    const auto at = error.rfind (marker);
    if (at == std::string::npos)
        return error;
    const auto offset = (size_t) std::strtoull (error.c_str() + at + marker.size(), nullptr, 10);
    // Starts at 2 for the byte order mark. Each lead byte then adds the UTF-16 size of its whole
    // character and continuation bytes add nothing. With offset 3 after c3 a9 and a letter, that
    // is 2 + 2 + 0 + 2 = 6.
    size_t bytes = 2;
    for (size_t i = 0; i < offset && i < utf8.size(); ++i)
    {
        const auto b = (unsigned char) utf8[i];
        bytes += b < 0x80 ? 2 : b >= 0xf0 ? 4 : b >= 0xc0 ? 2 : 0;
    }
    return error.substr (0, at) + marker + std::to_string (bytes) + ")";
}

std::string checkAsUtf16 (const std::string& document, const zal::OutsideXmlLimits& limits, Totals* totals)
{
    const auto text = document.substr (0, document.find ('\0'));
    // utf16Of can encode valid UTF-8 only, so other texts pass here without a comparison.
    if (! isValidUtf8 (text))
        return {};
    if (totals != nullptr)
        ++totals->readAsUtf16;
    const auto bigEndian = (text.size() & 1) != 0; // either order, by the document
    const auto utf16 = utf16Of (text, bigEndian);
    // Both readings lift the byte limit, as the UTF-16 form can be twice as long: 1100 ASCII
    // characters take 2202 bytes with the mark, past the 2048 of fuzzLimits. Otherwise one reading
    // could be refused for its size and the other not.
    const auto fromUtf8 = read (text, wide (limits));
    const auto fromUtf16 = read (utf16, wide (limits));
    const auto where = std::string (" as UTF-16 ") + (bigEndian ? "BE" : "LE") + " (" + printable (utf16) + ")";
    if (fromUtf8.element == nullptr)
    {
        const auto expected = asUtf16Refusal (bytesOf (fromUtf8.error), text);
        if (fromUtf16.element != nullptr || bytesOf (fromUtf16.error) != expected)
            return "refused \"" + bytesOf (fromUtf16.error) + "\"" + where + ", not \"" + expected + "\"";
        return {};
    }
    if (fromUtf16.element == nullptr)
        return "refused" + where + ": " + bytesOf (fromUtf16.error);
    if (! sameCounts (fromUtf8.counts, fromUtf16.counts))
        return "counted " + countsText (fromUtf16.counts) + where + ", " + countsText (fromUtf8.counts) + " as UTF-8";
    auto problem = compare (tokensOf (*fromUtf8.element, {}), tokensOf (*fromUtf16.element, {}), "read as UTF-16");
    return problem.empty() ? problem : problem + where;
}

// Stops at the first check that finds a problem. The strict result is made once and handed on, as
// checkAsBank needs it to decide which answer to expect.
std::string check (const std::string& document, Totals* totals)
{
    const auto limits = fuzzLimits();
    const auto result = read (document, limits);
    if (auto problem = checkAnswer (document, result, limits, totals); ! problem.empty())
        return problem;
    if (auto problem = checkAsBank (document, result, limits, totals); ! problem.empty())
        return problem;
    return checkAsUtf16 (document, limits, totals);
}

//==============================================================================
const char* const tagNames[] { "a", "b", "r", "q", "ZALState", "Name", "x:y", "_n", "a.b-c", "Parameters", "VALUE", "n1" };
const char* const attributeNames[] { "name", "val", "a", "b", "x:y", "_z" };

// Pieces for texts and attribute values, a mix of plain characters, references and bytes that XML
// cannot hold. Pieces also combine when they meet: "]]" followed by ">" makes the end of a CDATA
// section in plain text.
const char* const textPieces[] {
    "abc", "x y", " ", "  ", "\t", "\n", "\r\n", "\r", "\xe9\x9f\xb3\xe8\x89\xb2", "\xc3\xa9", "\xef\xbf\xbd", "\xf0\x9f\x8e\xb5",
    "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#65;", "&#x41;", "&#x3042;", "&#10;", "&#13;", "&#9;", "&#32;",
    "&#x1F3B5;", "&#1;", "&#27;", "&#0;", "&#1114112;", "&#55296;", "&#xFFFE;", "&#xffff;", "&#xD800;", "&#4194303;",
    "&#x110000;", "&#00000065;", "&#99999999999999;", "\x01", "\x1b", "\x7f", "\xef\xbf\xbe", "\xc2\x85", "\xff", "\xc3",
    "\xed\xa0\x80", "]]", ">", "]", "'", "\"", "=", "/", "?", "!", "-", "--", "<!-- c -->", "<!---->", "<!--a-b-->",
};

const char* const mutationTokens[] {
    "<", ">", "&", "\"", "'", "=", "/", " ", "<?p?>", "<?xml version=\"1.0\"?>", "<![CDATA[x]]>", "<![CDATA[<a>]]>",
    "<!DOCTYPE r>", "<!DOCTYPE r [<!ENTITY z \"&amp;&amp;\">]>", "<!ENTITY z \"a\">", "&z;", "&AMP;", "&#x", "&#",
    "&#X41;", "&#;", "&#x;", "&amp", "&<!--;", "&</;", "<!--", "-->", "--", "]]>", "\xef\xbb\xbf", "\xff\xfe", "</a>",
    "<a>", "<a/>", "</", "/>", "a=b", "a=\"1\"", "b='2'", "\r\n", "\t", "" /* a zero byte */, "\x01", "\xc3",
    "&#1114112;", "&#55296;", "<1a>", "< a>", "<a b>", "</q\"<a>\">",
};

// Builds a document in out, mostly well formed, with some parts the reader may have to refuse. It
// holds the caller's Random by reference, so each document continues the same sequence of numbers.
struct Generator
{
    Random& random;
    std::string out;
    int elements = 0;

    void document()
    {
        if (random.chance (10))
            out += "\xef\xbb\xbf";
        if (random.chance (35))
        {
            const char* const declarations[] {
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version='1.0'?>",
                "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", "<?xml version=\"1.1\" standalone='no' ?>",
                "<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                "<?xml encoding=\"UTF-8\"?>",
            };
            out += random.pick (declarations);
            out += random.chance (70) ? "\r\n\r\n" : "";
        }
        misc();
        element (1);
        misc();
    }

    void misc()
    {
        for (int n = random.below (3); --n >= 0;)
            out += random.chance (50) ? (random.chance (50) ? "\r\n" : " ") : (random.chance (80) ? "<!-- m -->" : "<!-- a -- b -->");
    }

    void name (const char* const* names, int count)
    {
        // Now and then a name of 250 to 269 letters, far longer than those in the lists.
        if (random.chance (1))
            out += std::string (250 + (size_t) random.below (20), 'n');
        else
            out += names[random.below (count)];
    }

    void spaces()
    {
        const char* const options[] { "", "", "", " ", "\t", "\r\n  " };
        out += random.pick (options);
    }

    void element (int depth)
    {
        ++elements;
        const auto nameAt = out.size() + 1;
        out += "<";
        name (tagNames, (int) std::size (tagNames));
        // A copy of the name just written, needed for the end tag because name draws at random and
        // a second call could give another one.
        const auto tag = out.substr (nameAt);
        std::vector<std::string> used;
        for (int n = random.below (4); --n >= 0;)
        {
            out += random.chance (95) ? " " : "\n";
            name (attributeNames, (int) std::size (attributeNames));
            spaces();
            out += "=";
            spaces();
            const char quote = random.chance (70) ? '"' : '\'';
            out += quote;
            for (int k = random.below (4); --k >= 0;)
            {
                std::string piece = random.pick (textPieces);
                // A piece with an opening angle bracket or the value's own quote is left out, as
                // it would break the value apart. The other kind of quote may stay.
                if (piece.find ('<') != std::string::npos || piece == std::string (1, quote))
                    continue;
                out += piece;
            }
            out += quote;
        }
        spaces();
        if (random.chance (25))
        {
            out += "/>";
            return;
        }
        out += ">";
        // Like the program's writers: an element holds texts or elements;
        // now and then both, which the reader refuses unless the text is blank.
        const auto holds = random.below (100);
        // Of 100 draws, 0 to 9 give mixed content, 10 to 44 texts and the rest child elements.
        // From depth 8 on, an element that is not mixed holds texts, which ends the recursion.
        const bool mixed = holds < 10, texts = ! mixed && (holds < 45 || depth >= 8);
        for (int n = random.below (5); --n >= 0;)
        {
            // Depth stops at 8 and the count at 60 elements, both above the 6 levels and 40 nodes
            // of fuzzLimits, so documents on both sides of those limits turn up. A mixed element
            // that may not go deeper gets texts instead.
            if (! texts && (mixed ? random.chance (40) : true) && depth < 8 && elements < 60)
                element (depth + 1);
            else if (texts || mixed)
                for (int k = 1 + random.below (4); --k >= 0;)
                    out += random.pick (textPieces);
            if (! texts && ! mixed)
                misc();
        }
        out += "</" + tag;
        spaces();
        out += ">";
    }

    void mutate()
    {
        for (int n = 1 + random.below (4); --n >= 0;)
        {
            // May equal the size, which is the position after the last byte. Inserting and erasing
            // accept that; the cases that read or replace a byte test for it first.
            const auto at = (size_t) random.below ((int) out.size() + 1);
            switch (random.below (7))
            {
                case 0:
                case 1:
                {
                    std::string token = random.pick (mutationTokens);
                    // The empty entry of the list stands for one zero byte, which a C string
                    // cannot carry.
                    if (token.empty())
                        token.assign (1, '\0');
                    out.insert (at, token);
                    break;
                }
                case 2: out.insert (at, 1, (char) random.below (256)); break;
                case 3: out.erase (at, (size_t) (1 + random.below (8))); break;
                case 4:
                    if (at < out.size())
                        out.insert (at, out.substr (at, (size_t) (1 + random.below (24))));
                    break;
                case 5:
                    if (at < out.size())
                        out[at] = (char) random.below (256);
                    break;
                default: out.resize (at); break;
            }
        }
    }
};

//==============================================================================
juce::String randomText (Random& random)
{
    std::vector<juce::juce_wchar> characters;
    for (int n = random.below (10); --n >= 0;)
    {
        switch (random.below (12))
        {
            case 0: characters.push_back ((juce::juce_wchar) random.below (0x20)); break;
            case 1: characters.push_back (random.chance (50) ? 0xfffe : 0xffff); break;
            case 2: characters.push_back ((juce::juce_wchar) (0xd800 + random.below (0x800))); break;
            case 3: characters.push_back ((juce::juce_wchar) (0x110000 + random.below (0x2f0000))); break;
            case 4: characters.push_back (random.chance (50) ? '\r' : '\n'); break;
            case 5: characters.push_back (random.chance (50) ? ' ' : '\t'); break;
            case 6: characters.push_back ((juce::juce_wchar) (0x3040 + random.below (0x60))); break;
            case 7: characters.push_back ((juce::juce_wchar) (0x80 + random.below (0x80))); break;
            case 8: characters.push_back ((juce::juce_wchar) (0x1f300 + random.below (0x100))); break;
            default: characters.push_back ((juce::juce_wchar) (0x21 + random.below (0x5e))); break;
        }
    }
    // The UTF-32 pointer takes no length, so the list needs this final zero. A zero drawn in case
    // 0 ends the string early in the same way.
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

// Keeps within maxDepth and maxNodes, so the reader has no cause to refuse the written tree for
// its size. The parents own the new elements; the stack holds plain pointers, which stay valid
// while root lives.
std::unique_ptr<juce::XmlElement> randomTree (Random& random, int maxDepth, int maxNodes)
{
    auto root = std::make_unique<juce::XmlElement> (tagNames[random.below ((int) std::size (tagNames))]);
    // Starts at 1 for the root and counts attributes as well as children. Setting a name a second
    // time replaces its value but still counts, so the tree may hold fewer nodes than this number.
    int nodes = 1;
    struct Frame
    {
        juce::XmlElement* element;
        int depth;
    };
    std::vector<Frame> open { { root.get(), 1 } };
    while (! open.empty() && nodes < maxNodes)
    {
        const auto frame = open.back();
        open.pop_back();
        for (int n = random.below (3); --n >= 0 && nodes < maxNodes; ++nodes)
            frame.element->setAttribute (attributeNames[random.below ((int) std::size (attributeNames))], randomText (random));
        const bool texts = random.chance (50) || frame.depth >= maxDepth; // never both, as our trees
        for (int n = random.below (5); --n >= 0 && nodes < maxNodes; ++nodes)
        {
            if (texts)
                frame.element->addTextElement (randomText (random));
            else
                open.push_back ({ frame.element->createNewChildElement (tagNames[random.below ((int) std::size (tagNames))]),
                                  frame.depth + 1 });
        }
    }
    return root;
}
} // namespace

//==============================================================================
zal::OutsideXmlLimits fuzzLimits()
{
    zal::OutsideXmlLimits limits;
    limits.maxBytes = 2048;
    limits.maxDepth = 6;
    limits.maxNodes = 40;
    return limits;
}

std::string checkDocument (const std::string& document)
{
    return check (document, nullptr);
}

// Fully determined by its seed, which run reports for a failing tree. The tree, the layout of the
// text and all strings are drawn from it.
std::string checkWrittenTree (std::uint64_t seed)
{
    Random random (seed);
    const auto limits = fuzzLimits();
    auto tree = randomTree (random, limits.maxDepth, limits.maxNodes);
    auto format = juce::XmlElement::TextFormat();
    switch (random.below (4))
    {
        case 0: format = format.singleLine(); break;
        case 1: format = format.withoutHeader(); break;
        case 2: format.newLineChars = "\n"; break;
        default: break;
    }
    const auto written = bytesOf (zal::xmlDocumentText (*tree, format));
    auto wideLimits = limits;
    wideLimits.maxBytes = std::numeric_limits<size_t>::max();
    const auto read = zal::parseOutsideXml (written.data(), written.size(), wideLimits);
    if (read.element == nullptr)
        return "a written tree is refused: " + bytesOf (read.error) + " in " + printable (written);
    // The random tree may hold adjacent, blank and unwritable texts that cannot survive being
    // written and read. These allowances take them out of the expected side, and the tree that was
    // read is compared as it is.
    Reading asWritten;
    asWritten.mergeAdjacentTexts = true;
    asWritten.dropUnwritable = true;
    asWritten.dropWhiteSpaceOnly = true;
    auto problem = compare (tokensOf (*tree, asWritten), tokensOf (*read.element, {}), "a written tree");
    return problem.empty() ? problem : problem + " from " + printable (written);
}

// Removes pieces for as long as the rest still fails, from half the length down to single bytes,
// and starts over until a full pass removes nothing. What remains may fail for another reason than
// the document did, since any problem counts. The work is capped at 20000 checks.
std::string shrink (const std::string& document)
{
    auto best = document;
    int checks = 0;
    for (bool progress = true; progress && checks < 20000;)
    {
        progress = false;
        for (size_t chunk = juce::jmax<size_t> (1, best.size() / 2);; chunk /= 2)
        {
            for (size_t at = 0; at + chunk <= best.size() && checks < 20000; ++checks)
            {
                auto candidate = best;
                candidate.erase (at, chunk);
                // After a removal, at stays put because the following bytes have moved there;
                // otherwise it steps over the piece that was needed.
                if (! checkDocument (candidate).empty())
                {
                    best = candidate;
                    progress = true;
                }
                else
                    at += chunk;
            }
            // Ends the sizes here, as halving 1 would give 0 and erase nothing. An empty document
            // starts at 1 too and leaves at once.
            if (chunk == 1)
                break;
        }
    }
    return best;
}

// Gives the bytes as a C++ string literal that can be pasted into a test. Byte 0x01 followed by
// the letter a comes out as "\x01""a", two literals that the compiler joins again.
std::string printable (const std::string& bytes)
{
    std::string out = "\"";
    for (auto c : bytes)
    {
        const auto b = (unsigned char) c;
        if (c == '"' || c == '\\')
            out += std::string ("\\") + c;
        else if (b >= 0x20 && b < 0x7f)
            out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
        {
            const char* const digits = "0123456789abcdef";
            // Octal would swallow a following digit; a hex escape ends at the next quote pair.
            out += std::string ("\\x") + digits[b >> 4] + digits[b & 15] + "\"\"";
        }
    }
    return out + "\"";
}

std::optional<Finding> run (std::uint64_t seed, std::uint64_t maxDocuments, double seconds, Totals& totals)
{
    Random random (seed);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < maxDocuments; ++i)
    {
        // The clock is read once in 256 inputs, the first included, so a run may go somewhat past
        // its time. With seconds at 0 or below, only maxDocuments ends it.
        if (seconds > 0 && (i & 255) == 0
            && std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() >= seconds)
            break;

        if (i % 8 == 7)
        {
            // The tree gets a seed of its own, so checkWrittenTree can repeat it without the
            // inputs before it. A failing document instead carries the seed of the whole run.
            const auto treeSeed = random.next();
            ++totals.writtenTrees;
            if (auto problem = checkWrittenTree (treeSeed); ! problem.empty())
                return Finding { {}, {}, problem, treeSeed };
            continue;
        }

        Generator generator { random, {} };
        generator.document();
        if (random.chance (50))
        {
            generator.mutate();
            ++totals.mutated;
        }
        ++totals.documents;
        if (auto problem = check (generator.out, &totals); ! problem.empty())
        {
            const auto shrunk = shrink (generator.out);
            // The problem is worked out again from the shrunk text, because it may differ from the
            // one first found. Shrinking passes no totals, so its many checks do not show in the
            // counts.
            return Finding { generator.out, shrunk, checkDocument (shrunk), seed };
        }
    }
    return std::nullopt;
}
} // namespace outsidexml
