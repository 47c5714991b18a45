#include "processor/GuardedXml.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

struct RefusedCase
{
    const char* what;
    juce::String text;
};
} // namespace

// Guards against hostile documents reaching JUCE's parser, which spins on
// entity expansion and crashes on deep nesting.
TEST (GuardedXml, RefusesHostileDocumentsBeforeParsing)
{
    const std::vector<RefusedCase> cases {
        { "entity bomb", "<!DOCTYPE x [<!ENTITY z \"&amp;&amp;&amp;\">]><x>&z;</x>" },
        { "lower-case doctype", "<!doctype x><x/>" },
        { "bare entity declaration", "<!ENTITY z \"a\"><x/>" },
        { "deep nesting", nested (100000) },
        { "one level too deep", nested (33) },
        { "empty", "" },
        { "unterminated tag", "<a><b" },
        { "unterminated comment", "<a><!-- </a>" },
    };
    for (const auto& c : cases)
    {
        auto result = zal::parseOutsideXml (c.text);
        EXPECT_EQ (result.element, nullptr) << c.what;
        EXPECT_TRUE (result.error.isNotEmpty()) << c.what;
    }
}

// Guards against the guard refusing ordinary documents: markup-like text in
// comments, CDATA, processing instructions and quoted attributes.
TEST (GuardedXml, AcceptsOrdinaryDocuments)
{
    const std::vector<juce::String> documents {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZALState><CurrentProgram/></ZALState>",
        "<a><!-- <b><c><d> --><b>x &lt; y &amp; z</b></a>",
        "<a><![CDATA[<<<<not tags>>>>]]></a>",
        "<a title=\"x > y\" other='<b>'><b/></a>",
        nested (32),
    };
    for (const auto& text : documents)
    {
        auto result = zal::parseOutsideXml (text);
        EXPECT_NE (result.element, nullptr) << text << " : " << result.error;
    }
}

// Guards against a file's size being trusted only after it was read whole.
TEST (GuardedXml, RefusesOversizedTextAndFiles)
{
    zal::XmlGuardLimits small;
    small.maxBytes = 64;
    const juce::String big = "<a>" + juce::String::repeatedString ("x", 100) + "</a>";
    EXPECT_EQ (zal::parseOutsideXml (big, small).element, nullptr);

    juce::TemporaryFile temp (".xml");
    ASSERT_TRUE (temp.getFile().replaceWithText (big));
    EXPECT_EQ (zal::parseOutsideXml (temp.getFile(), small).element, nullptr);
    EXPECT_NE (zal::parseOutsideXml (temp.getFile()).element, nullptr);
    EXPECT_EQ (zal::parseOutsideXml (juce::File ("/nonexistent/zal3.xml")).element, nullptr);
}

// Guards against a host chunk being parsed with JUCE's unguarded reader or
// read past its end when its declared length lies.
TEST (GuardedXml, StateChunksAreCheckedLikeDocuments)
{
    juce::XmlElement state ("ZALState");
    state.createNewChildElement ("CurrentProgram");
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);

    auto good = zal::parseOutsideXmlChunk (chunk.getData(), chunk.getSize());
    ASSERT_NE (good.element, nullptr);
    EXPECT_TRUE (good.element->hasTagName ("ZALState"));

    juce::MemoryBlock bomb;
    juce::MemoryOutputStream out (bomb, false);
    const juce::String hostile = "<!DOCTYPE x [<!ENTITY z \"&amp;&amp;&amp;\">]><x>&z;</x>";
    out.writeInt (0x21324356);
    out.writeInt ((int) hostile.getNumBytesAsUTF8() + 1);
    out << hostile;
    out.writeByte (0);
    out.flush();
    EXPECT_EQ (zal::parseOutsideXmlChunk (bomb.getData(), bomb.getSize()).element, nullptr);

    // Declared longer than the data: only what is there is read.
    juce::MemoryBlock lying (chunk);
    static_cast<juce::uint32*> (lying.getData())[1] = 0x7fffffff;
    EXPECT_NE (zal::parseOutsideXmlChunk (lying.getData(), lying.getSize()).element, nullptr);

    EXPECT_EQ (zal::parseOutsideXmlChunk (chunk.getData(), 8).element, nullptr);
    const char notAChunk[] = "<ZALState/>";
    EXPECT_EQ (zal::parseOutsideXmlChunk (notAChunk, sizeof (notAChunk)).element, nullptr);
}
