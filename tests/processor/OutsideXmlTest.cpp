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
