// The program's writer of every file and state it makes, against its reader.
#include "processor/OutsideXml.h"
#include "processor/XmlDocumentText.h"
#include "support/CodePointText.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
std::string bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

const auto ja = juce::String::fromUTF8 ("\xe9\x9f\xb3");        // U+97F3
const auto emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb7"); // U+1F3B7
const auto replacement = juce::String::fromUTF8 ("\xef\xbf\xbd");
} // namespace

// Guards against the writer turning characters into references (a quote in
// text into 6 bytes, each Japanese character or emoji into 8, a malformed
// byte into 8) so that what the program takes in grows past what its reader
// takes back; against a CR written plainly, which a reader takes as LF; and
// against it leaving unescaped what XML requires escaped ("]]>" in text, a
// quote, tab or line end in an attribute value). Our reader has made each
// malformed byte U+FFFD before a text reaches the writer.
TEST (XmlDocumentText, WritesEachCharacterAsItselfAndEscapesOnlyWhatXmlRequires)
{
    const struct
    {
        const char* what;
        juce::String text;
        std::string inText, inAttribute; // as written
        juce::String readBack;           // as the reader gives it back
    } cases[] = {
        { "quotes", "\"q\" 'a'", "\"q\" 'a'", "&quot;q&quot; 'a'", "\"q\" 'a'" },
        { "Japanese", ja + ja, bytesOf (ja + ja), bytesOf (ja + ja), ja + ja },
        { "emoji", emoji, bytesOf (emoji), bytesOf (emoji), emoji },
        { "markup", "a & b < c > d", "a &amp; b &lt; c > d", "a &amp; b &lt; c > d", "a & b < c > d" },
        { "CDATA end", "x]]>y]>z]]]>", "x]]&gt;y]>z]]]&gt;", "x]]>y]>z]]]>", "x]]>y]>z]]]>" },
        { "line ends and tab", "a\r\nb\rc\td", "a&#13;\nb&#13;c\td", "a&#13;&#10;b&#13;c&#9;d", "a\r\nb\rc\td" },
        { "control characters", codePointText ({ 'a', 1, 0x1b, 0xb, 0x7f, 'b' }), "a\x7f" "b", "a\x7f" "b",
          codePointText ({ 'a', 0x7f, 'b' }) },
        { "no characters", codePointText ({ 'a', 0xd800, 0x110000, 0xfffe, 0xffff, 0x3fffff, 'b' }), "ab", "ab", "ab" },
        { "malformed bytes as the reader takes them", "x" + replacement, bytesOf ("x" + replacement),
          bytesOf ("x" + replacement), "x" + replacement },
        { "a CDATA end across dropped characters", codePointText ({ ']', ']', 1, '>' }), "]]&gt;", "]]>", "]]>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::XmlElement root ("ZALState");
        root.setAttribute ("user", c.text);
        root.createNewChildElement ("Name")->addTextElement (c.text);
        for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
        {
            const auto written = bytesOf (zal::xmlDocumentText (root, format));
            EXPECT_NE (written.find (">" + c.inText + "</Name>"), std::string::npos) << written;
            EXPECT_NE (written.find (" user=\"" + c.inAttribute + "\""), std::string::npos) << written;

            const auto reread = zal::parseOutsideXml (written.data(), written.size());
            ASSERT_NE (reread.element, nullptr) << reread.error;
            EXPECT_EQ (reread.element->getChildByName ("Name")->getAllSubText(), c.readBack);
            EXPECT_EQ (reread.element->getStringAttribute ("user"), c.readBack);
        }
    }
}

// Guards against the files the program writes changing their layout
// (declaration, line ends, indent, where attributes wrap) for plain content:
// tests and other programs read them as they were.
TEST (XmlDocumentText, PlainContentIsLaidOutByteForByteAsJuceWritesIt)
{
    juce::XmlElement root ("Programs");
    auto* state = root.createNewChildElement ("ZALState");
    auto* program = state->createNewChildElement ("CurrentProgram")->createNewChildElement ("ZALProgram");
    program->createNewChildElement ("Name")->addTextElement ("Warm Lead (2) & <more");
    program->createNewChildElement ("Comment")->addTextElement ("line 1\nline 2 it's [x] {y} 100% $5 #3 @a ~b");
    program->createNewChildElement ("Author");
    auto* values = root.createNewChildElement ("VALUES");
    for (int i = 0; i < 12; ++i)
        values->setAttribute ("attribute" + juce::String (i), juce::String::repeatedString ("v", i * 3) + " & <" + juce::String (i));
    values->createNewChildElement ("VALUE")->setAttribute ("val", "a\nb\rc\td");
    // Attributes of 10 bytes each: a line reaches the wrap length exactly.
    auto* exact = root.createNewChildElement ("EXACT");
    for (int i = 0; i < 8; ++i)
        exact->setAttribute ("a" + juce::String (i), "1234");
    root.createNewChildElement ("Empty");

    auto wrapped = juce::XmlElement::TextFormat();
    wrapped.lineWrapLength = 20;
    wrapped.newLineChars = "\n";
    auto declared = juce::XmlElement::TextFormat();
    declared.dtd = "<!-- d -->";
    declared.customEncoding = "utf-8";
    auto headed = juce::XmlElement::TextFormat().singleLine();
    headed.customHeader = "<?xml version=\"1.0\"?>";
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().withoutHeader(), wrapped, declared, headed })
        EXPECT_EQ (bytesOf (zal::xmlDocumentText (root, format)), bytesOf (root.toString (format)));

    juce::MemoryBlock ours, juces;
    ASSERT_TRUE (zal::writeXmlStateChunk (root, ours));
    juce::AudioProcessor::copyXmlToBinary (root, juces);
    EXPECT_EQ (ours, juces);
}

// Guards against a document written that its reader then refuses: the
// writer's verdict under a document's limits is the reader's, at each limit
// and one past it (bytes, depth, elements, attributes and texts counted as
// the reader counts them, text beside elements).
TEST (XmlDocumentText, RefusesExactlyWhatTheReaderWouldRefuse)
{
    const auto nested = [] (int depth)
    {
        auto root = std::make_unique<juce::XmlElement> ("a");
        auto* at = root.get();
        for (int i = 1; i < depth; ++i)
            at = at->createNewChildElement ("a");
        return root;
    };
    const auto withChildren = [] (int elements, int attributes, const juce::StringArray& texts)
    {
        auto root = std::make_unique<juce::XmlElement> ("r");
        for (int i = 0; i < attributes; ++i)
            root->setAttribute ("a" + juce::String (i), "v");
        for (int i = 1; i < elements; ++i)
        {
            auto* child = root->createNewChildElement ("e");
            for (auto& text : texts)
                child->addTextElement (text);
        }
        return root;
    };
    const auto beside = [] (const juce::String& text)
    {
        auto root = std::make_unique<juce::XmlElement> ("r");
        root->addTextElement (text);
        root->createNewChildElement ("e");
        return root;
    };
    const auto sized = [] (size_t bytes)
    {
        auto root = std::make_unique<juce::XmlElement> ("r");
        root->addTextElement (juce::String::repeatedString ("\"", (int) bytes - 7)); // <r>…</r>
        return root;
    };

    zal::OutsideXmlLimits limits { 2000, 32, 100 };
    const struct
    {
        const char* what;
        std::unique_ptr<juce::XmlElement> tree;
        bool readable;
    } cases[] = {
        { "at the depth", nested (32), true },
        { "past the depth", nested (33), false },
        { "elements and texts at the limit", withChildren (50, 0, { "x" }), true },
        { "one past", withChildren (51, 0, { "x" }), false },
        { "attributes count", withChildren (49, 4, { "x" }), false },
        { "white space only texts do not count", withChildren (100, 0, { " \n\t" }), true },
        { "a CR alone is white space", withChildren (100, 0, { "\r" }), true },
        { "adjacent texts read as one", withChildren (50, 0, { "x", "y" }), true },
        { "text beside elements", beside ("x"), false },
        { "white space beside elements", beside ("\r\n  "), true },
        { "at the size", sized (2000), true },
        { "one byte past", sized (2001), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        const auto checked = zal::xmlDocumentTextWithin (*c.tree, limits, format);
        const auto written = zal::xmlDocumentText (*c.tree, format);
        const auto reread = zal::parseOutsideXml (written, limits);
        EXPECT_EQ (reread.element != nullptr, c.readable) << reread.error;
        EXPECT_EQ (checked.wasOk(), c.readable) << checked.whyNot;
        EXPECT_EQ (checked.text, c.readable ? written : juce::String());
        EXPECT_EQ (checked.whyNot.isEmpty(), c.readable);
    }
}

// Guards against a state given to the host that the plug-in refuses when the
// project reopens: it is not written, and the host's block stays as it was.
TEST (XmlDocumentText, StateChunkThatWouldNotReadBackIsNotWritten)
{
    juce::XmlElement mixed ("ZALState");
    mixed.addTextElement ("x");
    mixed.createNewChildElement ("CurrentProgram");
    juce::XmlElement large ("ZALState");
    large.createNewChildElement ("Comment")->addTextElement (juce::String::repeatedString ("\"", (int) zal::maxStateChunkBytes));

    for (auto* state : { &mixed, &large })
    {
        juce::MemoryBlock chunk ("before", 6);
        juce::String whyNot;
        EXPECT_FALSE (zal::writeXmlStateChunk (*state, chunk, &whyNot));
        EXPECT_TRUE (chunk == juce::MemoryBlock ("before", 6));
        EXPECT_TRUE (whyNot.isNotEmpty());
    }
}
