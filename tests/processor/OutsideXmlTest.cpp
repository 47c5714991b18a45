// The program's reader of outside XML, on small documents.
#include "processor/OutsideXml.h"
#include "support/AllocationCounter.h"
#include "support/CodePointText.h"

#include <gtest/gtest.h>

namespace
{
juce::String nestedElements (int depth, const juce::String& inner = {})
{
    return juce::String::repeatedString ("<a>", depth) + inner + juce::String::repeatedString ("</a>", depth);
}

zal::OutsideXmlResult readBytes (const std::string& bytes, const zal::OutsideXmlLimits& limits = {})
{
    return zal::parseOutsideXml (bytes.data(), bytes.size(), limits);
}

// The tree as JUCE's writer puts it on one line: every character it holds
// shows, those XML cannot hold as references.
juce::String oneLineText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// The code units with their byte order mark, in either byte order.
std::string utf16Bytes (const std::u16string& units, bool bigEndian)
{
    std::string out (bigEndian ? "\xfe\xff" : "\xff\xfe");
    for (auto u : units)
    {
        const char high = (char) (u >> 8), low = (char) (u & 0xff);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

zal::OutsideXmlLimits capOf (size_t maxBytes)
{
    zal::OutsideXmlLimits limits;
    limits.maxBytes = maxBytes;
    return limits;
}

} // namespace

// Guards against the reader taking what none of the program's writers emit,
// each a shape that JUCE's parser or the old pre-scan misread, and against a
// refusal whose reason does not say what was wrong and where.
TEST (OutsideXml, RefusesWhatTheProgramNeverWritesAndSaysWhy)
{
    const struct
    {
        std::string document;
        const char* reason;
    } cases[] = {
        { "", "empty document" },
        { "   \r\n", "no root element" },
        { "<r><?p?>x</r>", "processing instruction (at byte 3)" },
        { "<?xml-stylesheet href=\"x\"?><r/>", "processing instruction" },
        { "<r/><?p?>", "processing instruction" },
        { "<r><![CDATA[x]]></r>", "CDATA section" },
        { "<!DOCTYPE x [<!ENTITY z \"&amp;&amp;\">]><x>&z;</x>", "DOCTYPE declaration" },
        { "<r><!ELEMENT r ANY></r>", "markup declaration" },
        { "<r>&z;</r>", "unknown entity &z;" },
        { "<r>&AMP;</r>", "unknown entity &AMP;" },
        { "<r>&amp</r>", "entity reference without ';'" },
        { "<r>&<a>&#x41;</r>", "'&' that starts no reference" },
        { "<r>&#x", "broken character reference" },
        { "<r>&#X41;</r>", "broken character reference" },
        { "<r>&#;</r>", "broken character reference" },
        { "<r>&#x4g;</r>", "broken character reference" },
        { "<r a=b/>", "value of attribute a without quotes" },
        { "<r a/>", "attribute a without a value" },
        { "<r a='1' a=\"2\"/>", "attribute a given twice" },
        { "<r a='1'b='2'/>", "no white space before an attribute" },
        { "<r a='<'/>", "'<' inside an attribute value" },
        { "<r a=\"1/>", "unterminated attribute value" },
        { "<r><!-- c --></r", "unterminated closing tag </r>" },
        { "<q></q\"<a>\">", "unexpected character in closing tag </q>" },
        { "<r><a></b></r>", "closing tag does not match <a>" },
        { "<r>", "the document ends inside <r>" },
        { "<r><!-- x </r>", "unterminated comment" },
        { "<r><!-- a -- b --></r>", "'--' inside a comment" },
        { "< r/>", "'<' that starts no tag" },
        { "<1r/>", "'<' that starts no tag" },
        { "<r x=\"1\" <a/></r>", "unexpected character in tag <r>" },
        { "<r>]]></r>", "']]>' in text" },
        { "<r>x<a><b/></a></r>", "text beside elements in <r>" },
        { "<r><a/>x</r>", "text beside elements in <r>" },
        { "x<r/>", "text before the root element" },
        { "<r/>x", "text after the root element" },
        { "<r/><r/>", "a second root element" },
        { "</r>", "closing tag without an opening tag" },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", "the document's encoding is not UTF-8" },
        { "<?xml encoding=\"UTF-8\"?><r/>", "malformed XML declaration" },
        { " <?xml version=\"1.0\"?><r/>", "processing instruction" },
        { std::string ("<").append (257, 'n').append ("/>"), "name longer than 256 bytes" },
    };
    for (const auto& c : cases)
    {
        const auto result = readBytes (c.document);
        EXPECT_EQ (result.element, nullptr) << c.document;
        EXPECT_TRUE (result.error.contains (c.reason)) << c.document << ": " << result.error;
    }
}

// Guards against reading text other than JUCE's parser (with empty texts
// ignored) read it for the program until now: white space around text
// kept, indentation and comments left out, CR LF as LF, attribute values as
// they stand; and against keeping characters that XML 1.0 cannot hold, which
// earlier versions wrote as references: they are left out, not refused.
TEST (OutsideXml, ReadsTextAsTheProgramAlwaysDid)
{
    const struct
    {
        std::string document;
        const char* tree; // as the program's writer puts it on one line
    } cases[] = {
        { "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<a/>\r\n", "<a/>" },
        { "<?xml version='1.0' standalone='yes' ?><a/>", "<a/>" },
        { "<!-- c --><a><!-- d --></a>\r\n<!-- e -->", "<a/>" },
        { "<a b='1' c=\"x'y\" d='x\"y'/>", "<a b=\"1\" c=\"x'y\" d=\"x&quot;y\"/>" },
        { "<a\r\n b=\"1\"\t></a >", "<a b=\"1\"/>" },
        { "<a>  x  </a>", "<a>  x  </a>" },
        { "<a>\r\n  <b/>\r\n  <c>v</c>\r\n</a>", "<a><b/><c>v</c></a>" },
        { "<a>l1\r\nl2\rl3\n</a>", "<a>l1\nl2\nl3\n</a>" },
        { "<a>x<!-- c -->y</a>", "<a>xy</a>" },
        { "<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x3042;&#13;</a>", "<a>&lt;&gt;&amp;&quot;'AB&#12354;\r</a>" },
        { "<a n=\"&#1;x&#27;\">&#1114112;y&#55296;&#xFFFE;&#0;&#x10FFFF;</a>", "<a n=\"x\">y&#1114111;</a>" },
        { "<a>x\x01\x1by\xef\xbf\xbf</a>", "<a>xy</a>" },
        { "<a>x\xff\xc3</a>", "<a>x&#65533;&#65533;</a>" },
        { "<a>x\xed\xa0\x80\xf4\x90\x80\x80y\xc0\xaf</a>", "<a>xy&#65533;&#65533;</a>" },
        { "<a>&#32; &#9;\r\n</a>", "<a/>" },
        { "<a>&#1;</a>", "<a/>" },
        { "<a b=\"x\ny\r\" c=''/>", "<a b=\"x&#10;y&#13;\" c=\"\"/>" },
        { "<a>&#0000000065;&#99999999999999999999;</a>", "<a>A</a>" },
        { std::string ("<a/>\0<b>", 8), "<a/>" },
        { "<x:y _z.1-2=\"v\"/>", "<x:y _z.1-2=\"v\"/>" },
    };
    for (const auto& c : cases)
    {
        const auto result = readBytes (c.document);
        ASSERT_NE (result.element, nullptr) << c.document << ": " << result.error;
        EXPECT_EQ (oneLineText (*result.element), c.tree) << c.document;
    }

    // A UTF-16 document with its byte order mark.
    const auto utf16 = std::string ("\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0", 18);
    const auto fromUtf16 = readBytes (utf16);
    ASSERT_NE (fromUtf16.element, nullptr) << fromUtf16.error;
    EXPECT_EQ (fromUtf16.element->getAllSubText(), juce::String::fromUTF8 ("\xc3\xa9"));
}

// Guards against counts that differ from the tree, a limit passed by one,
// and a refused document allocating for what lies past the limit.
TEST (OutsideXml, CountsWhatTheTreeHoldsAndStopsAtItsLimits)
{
    const auto result = readBytes ("<a x=\"1\" y=\"2\"><b>t</b><c>u<!-- v --></c></a>");
    ASSERT_NE (result.element, nullptr);
    EXPECT_EQ (result.counts.elements, 3);
    EXPECT_EQ (result.counts.attributes, 2);
    EXPECT_EQ (result.counts.texts, 2);
    EXPECT_EQ (result.counts.depth, 2);

    zal::OutsideXmlLimits limits;
    limits.maxNodes = result.counts.nodes();
    EXPECT_NE (readBytes ("<a x=\"1\" y=\"2\"><b>t</b><c>u</c></a>", limits).element, nullptr);
    limits.maxNodes -= 1;
    const auto over = readBytes ("<a x=\"1\" y=\"2\"><b>t</b><c>u</c></a>", limits);
    EXPECT_EQ (over.element, nullptr);
    EXPECT_TRUE (over.error.contains ("more than 6 elements, attributes and texts")) << over.error;

    EXPECT_NE (readBytes (nestedElements (32).toStdString()).element, nullptr);
    for (const auto& tooDeep : { nestedElements (33), nestedElements (32, "<a/>"), nestedElements (100000) })
    {
        const auto refused = readBytes (tooDeep.toStdString());
        EXPECT_EQ (refused.element, nullptr);
        EXPECT_TRUE (refused.error.contains ("elements nested deeper than 32")) << refused.error;
        EXPECT_EQ (refused.counts.depth, 32);
    }

    // A million elements against a bound of 100: refused before the rest is allocated.
    limits.maxNodes = 100;
    const auto flood = ("<r>" + juce::String::repeatedString ("<a/>", 1000000) + "</r>").toStdString();
    AllocationCounter::Scope scope;
    EXPECT_EQ (readBytes (flood, limits).element, nullptr);
    if (AllocationCounter::isCounting())
    {
        EXPECT_LT (scope.allocations(), 500u);
    }
}

// Guards against a refusal of text beside elements that points elsewhere
// (it pointed at the closing tag where the text was found out): it names the
// text's first character other than white space, counted in the document's
// bytes whether UTF-8 or UTF-16.
TEST (OutsideXml, TextBesideElementsIsRefusedAtTheText)
{
    const struct
    {
        std::u16string document;
        const char* reason;
        int utf8Offset;
        int utf16Offset;
    } cases[] = {
        { u"<r>x<a/></r>", "in <r>", 3, 8 },
        { u"<r>\r\n  x<a><b/></a></r>", "in <r>", 7, 16 },
        { u"<r><a/>\n  y</r>", "in <r>", 10, 22 },
        { u"<r><a>t</a><!-- c -->&#65;</r>", "in <r>", 21, 44 },
        { u"<r><a/>&#32;&#1;\U0001F3B5z</r>", "in <r>", 16, 34 },
        { u"<r><a>t<b/></a></r>", "in <a>", 6, 14 },
        { u"<r a=\"\U0001F3B5\"><b/>\u97f3</r>", "in <r>", 16, 30 },
    };
    for (const auto& c : cases)
    {
        const auto utf8 = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (c.document.c_str())));
        const auto expected = juce::String ("text beside elements ") + c.reason;
        const auto read = zal::parseOutsideXml (utf8);
        EXPECT_EQ (read.element, nullptr);
        EXPECT_EQ (read.error, expected + " (at byte " + juce::String (c.utf8Offset) + ")") << utf8;
        for (const bool bigEndian : { false, true })
        {
            const auto fromUtf16 = readBytes (utf16Bytes (c.document, bigEndian));
            EXPECT_EQ (fromUtf16.element, nullptr);
            EXPECT_EQ (fromUtf16.error, expected + " (at byte " + juce::String (c.utf16Offset) + ")") << utf8;
        }
    }
}

// Guards against a bank that an earlier version wrote with text beside
// elements being set aside whole: read as a bank, those texts are left out
// and everything else is kept, counted as the tree holds it.
TEST (OutsideXml, BankReadingLeavesOutTextBesideElements)
{
    const struct
    {
        std::string document;
        const char* tree;
        int texts;
    } cases[] = {
        { "<r>x<a>t</a>y<b/>z</r>", "<r><a>t</a><b/></r>", 1 },
        { "<r><a>t</a>\n  x\n</r>", "<r><a>t</a></r>", 1 },
        { "<r>x<a>t<b>u</b>v</a><c>w</c></r>", "<r><a><b>u</b></a><c>w</c></r>", 2 },
        { "<r>\r\n  <a>t</a>\r\n</r>", "<r><a>t</a></r>", 1 },
        { "<r>x&#1;</r>", "<r>x</r>", 1 },
    };
    const auto asBank = zal::bankFileLimits (1024);
    for (const auto& c : cases)
    {
        const auto read = readBytes (c.document, asBank);
        ASSERT_NE (read.element, nullptr) << c.document << ": " << read.error;
        EXPECT_EQ (oneLineText (*read.element), c.tree) << c.document;
        EXPECT_EQ (read.counts.texts, c.texts) << c.document;
    }

    // The texts left out give their place back under the bound on nodes.
    auto tight = asBank;
    tight.maxNodes = 3;
    EXPECT_NE (readBytes ("<r>x<a/>y<b/></r>", tight).element, nullptr);
    // Everything else is refused as always.
    const auto broken = readBytes ("<r>x<a></r>", asBank);
    EXPECT_EQ (broken.element, nullptr);
    EXPECT_EQ (broken.error, "closing tag does not match <a> (at byte 7)");
}

// Guards against UTF-16 documents losing characters beyond the basic plane
// (JUCE's conversion kept the two halves apart, which the reader leaves
// out), a lone half or an odd last byte giving text that is not valid, and
// refusals counted in the converted text's bytes instead of the document's.
TEST (OutsideXml, ReadsUtf16InEitherByteOrder)
{
    for (const bool bigEndian : { false, true })
    {
        const auto read = readBytes (utf16Bytes (u"<a b=\"\U0001F3B5\">\u00e9\U0001F3B5x</a>", bigEndian));
        ASSERT_NE (read.element, nullptr) << read.error;
        EXPECT_EQ (read.element->getStringAttribute ("b"), codePointText ({ 0x1f3b5 }));
        EXPECT_EQ (read.element->getAllSubText(), codePointText ({ 0xe9, 0x1f3b5, 'x' }));

        const auto halves = readBytes (utf16Bytes (u"<a b=\"\xdc00\">\xd800x\xd800</a>", bigEndian));
        ASSERT_NE (halves.element, nullptr) << halves.error;
        EXPECT_EQ (halves.element->getStringAttribute ("b"), codePointText ({ 0xfffd }));
        EXPECT_EQ (halves.element->getAllSubText(), codePointText ({ 0xfffd, 'x', 0xfffd }));

        // The text ends at the first zero code unit.
        const auto zero = readBytes (utf16Bytes (std::u16string (u"<a/>\0<b>", 7), bigEndian));
        ASSERT_NE (zero.element, nullptr) << zero.error;
        EXPECT_EQ (oneLineText (*zero.element), "<a/>");

        const struct
        {
            std::string document;
            const char* error;
        } refusals[] = {
            { utf16Bytes (u"<a>&z;</a>", bigEndian), "unknown entity &z; (at byte 8)" },
            { utf16Bytes (u"<a>\U0001F3B5&z;</a>", bigEndian), "unknown entity &z; (at byte 12)" },
            { utf16Bytes (u"<a/>", bigEndian) + "x", "text after the root element (at byte 10)" },
            { utf16Bytes (u"<a>", bigEndian) + "x", "the document ends inside <a> (at byte 9)" },
        };
        for (const auto& r : refusals)
        {
            const auto refused = readBytes (r.document);
            EXPECT_EQ (refused.element, nullptr);
            EXPECT_EQ (refused.error, r.error) << (bigEndian ? "BE" : "LE");
        }
    }
}

// Guards against a UTF-16 document converted whole before its cap was
// checked (32 MB took 4.6 s and 163 MB, then was refused) and against
// malformed bytes, each three bytes as U+FFFD, growing the text of a
// document within its cap to three times the cap: the cap holds for the
// document's bytes and for the text it gives, and a document right at it is read.
TEST (OutsideXml, TheCapHoldsForTheBytesAndForTheText)
{
    const auto japanese = [] (int count) { return u"<a>" + std::u16string ((size_t) count, u'\u5915') + u"</a>"; };
    // 7 + 3 * 19 bytes as UTF-8: the cap.
    const auto atCap = readBytes (utf16Bytes (japanese (19), false), capOf (64));
    ASSERT_NE (atCap.element, nullptr) << atCap.error;
    EXPECT_EQ (atCap.element->getAllSubText().getNumBytesAsUTF8(), 57u);
    const auto pastCap = readBytes (utf16Bytes (japanese (20), true), capOf (64));
    EXPECT_EQ (pastCap.error, "document too large as UTF-8 (more than 64 bytes, passed at byte 50)");
    const auto tooLarge = readBytes (utf16Bytes (japanese (25), false), capOf (64));
    EXPECT_EQ (tooLarge.error, "document too large (66 bytes, at most 64)");

    const struct
    {
        const char* front;
        const char* back;
    } shapes[] = { { "<a>", "</a>" }, { "<a b=\"", "\"/>" } };
    for (const auto& shape : shapes)
    {
        const auto malformed = [&shape] (int count) { return shape.front + std::string ((size_t) count, '\xff') + shape.back; };
        const auto read = readBytes (malformed (10), capOf (30));
        ASSERT_NE (read.element, nullptr) << read.error;
        const auto refused = readBytes (malformed (11), capOf (30));
        EXPECT_EQ (refused.element, nullptr);
        EXPECT_EQ (refused.error, juce::String ("more than 30 bytes of text once malformed bytes become U+FFFD (at byte ")
                                      + juce::String ((int) std::strlen (shape.front)) + ")");
    }
}

// Guards against a document at its cap costing memory out of proportion to
// it: malformed bytes were held three times over, twice (332 MB for a 32 MB
// state), a UTF-16 document converted whole before the cap was checked.
// Read at a cap of 1 MB, each shape holds at most its text and, for UTF-16,
// the text converted, with room for the tree's nodes.
TEST (OutsideXml, ADocumentAtItsCapHoldsNoMoreThanItsText)
{
    constexpr size_t cap = 1024 * 1024;
    const auto filled = [] (const char* front, size_t bytes, const std::string& unit, const char* back) {
        std::string document (front);
        while (document.size() + unit.size() + std::strlen (back) <= bytes)
            document += unit;
        return document + back;
    };
    const auto japanese16 = [] (size_t units, char16_t unit, bool bigEndian) {
        return utf16Bytes (u"<a>" + std::u16string (units, unit) + u"</a>", bigEndian);
    };
    const struct
    {
        const char* shape;
        std::string document;
        bool read;
        size_t bound; // the most it may hold
    } cases[] = {
        { "malformed text at the cap", filled ("<a>", cap, "\xff", "</a>"), false, 64 * 1024 },
        { "malformed text read", filled ("<a>", cap / 3, "\xff", "</a>"), true, cap + 64 * 1024 },
        { "malformed value read", filled ("<a b=\"", cap / 3, "\xc3", "\"/>"), true, cap + 64 * 1024 },
        { "malformed and ASCII read", filled ("<a>", cap / 2, "\xff" "a", "</a>"), true, cap + 64 * 1024 },
        { "references at the cap", filled ("<a>", cap, "&#22805;", "</a>"), true, cap / 2 + 64 * 1024 },
        { "UTF-16 LE Japanese at the cap", japanese16 (cap / 2 - 8, u'\u5915', false), false, 64 * 1024 },
        { "UTF-16 BE Japanese read", japanese16 (cap / 3 - 8, u'\u5915', true), true, 2 * cap + 64 * 1024 },
        { "UTF-16 lone halves read", japanese16 (cap / 3 - 8, u'\xdc00', false), true, 2 * cap + 64 * 1024 },
    };
    for (const auto& c : cases)
    {
        ASSERT_LE (c.document.size(), cap) << c.shape;
        AllocationCounter::PeakScope scope;
        const auto read = readBytes (c.document, capOf (cap));
        const auto peak = scope.peakBytes();
        EXPECT_EQ (read.element != nullptr, c.read) << c.shape << ": " << read.error;
        if (AllocationCounter::isCounting())
        {
            EXPECT_LE (peak, (int64_t) c.bound) << c.shape;
        }
    }

    // A file is let go once it is converted.
    const auto file = juce::File::createTempFile ("utf16");
    const auto pairs = utf16Bytes (u"<a>" + [] {
        std::u16string units;
        while (units.size() < cap / 2 - 16)
            units += u"\U0001F3B5";
        return units;
    }() + u"</a>", false);
    ASSERT_TRUE (file.replaceWithData (pairs.data(), pairs.size()));
    AllocationCounter::PeakScope scope;
    const auto read = zal::parseOutsideXml (file, capOf (cap));
    const auto peak = scope.peakBytes();
    file.deleteFile();
    ASSERT_NE (read.element, nullptr) << read.error;
    EXPECT_EQ (read.element->getAllSubText().getNumBytesAsUTF8(), pairs.size() - 16);
    if (AllocationCounter::isCounting())
    {
        EXPECT_LE (peak, (int64_t) (2 * cap + 64 * 1024));
    }
}
