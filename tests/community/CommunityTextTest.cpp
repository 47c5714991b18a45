// Encoding helpers for what leaves the client: header values, path segments,
// the JSON body, and the checks made before outside JSON is parsed.
#include "processor/CommunityText.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace zal;

// Guards against header values whose reserved or multi-byte characters pass unencoded, or lower-case hex.
TEST (CommunityText, HeaderValuesArePercentEncodedBytewise)
{
    const struct { const char* in; const char* out; } cases[] = {
        { "Bass Lead", "Bass%20Lead" },
        { "   ", "%20%20%20" },
        { "a_b-c.d~e(f)", "a_b-c.d~e(f)" },
        { "50%/x:y\r\n", "50%25%2Fx%3Ay%0D%0A" },
        { "\xc3\xa9\xe9\x9f\xb3", "%C3%A9%E9%9F%B3" },
        { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (percentEncodeHeaderValue (juce::String::fromUTF8 (c.in)), c.out) << c.in;
}

// Guards against an upload's name and author being encoded in time that
// grows with the square of their length (a juce::String appended to a
// character at a time copies itself): a program named with 200,000
// characters would hold the upload for minutes. The bound (CPU time of this
// thread) is only against that.
TEST (CommunityText, LongHeaderValuesAreEncodedInProportion)
{
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xe5\xa4\x95" "a"), 100000);
    timespec before {}, after {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &before);
    const auto encoded = percentEncodeHeaderValue (name);
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &after);
    EXPECT_LT ((double) (after.tv_sec - before.tv_sec) + (double) (after.tv_nsec - before.tv_nsec) * 1.0e-9, 1.0);
    EXPECT_TRUE (encoded == juce::String::repeatedString ("%E5%A4%95a", 100000)) << encoded.substring (0, 40);
}

// Guards against a uuid or storage path from the service that adds segments, climbs with "..", or injects a query.
TEST (CommunityText, PathsFromTheServiceStayInTheirSegments)
{
    EXPECT_EQ (percentEncodePathSegment ("../admin"), "..%2Fadmin");
    EXPECT_EQ (percentEncodePathSegment (".."), "%2E%2E");
    EXPECT_EQ (percentEncodePathSegment ("a b?c#d"), "a%20b%3Fc%23d");
    EXPECT_EQ (percentEncodePath ("patches/0a1b.zalprog"), "patches/0a1b.zalprog");
    EXPECT_EQ (percentEncodePath ("patches/../../secret"), "patches/%2E%2E/%2E%2E/secret");
    EXPECT_EQ (percentEncodePath ("a b/c?x=1"), "a%20b/c%3Fx%3D1");
}

// Guards against a trip key that breaks out of the delete body's JSON string.
TEST (CommunityText, JsonStringsAreEscaped)
{
    EXPECT_EQ (jsonQuoted ("s3cret"), "\"s3cret\"");
    const auto quoted = jsonQuoted ("a\"b\\c\nd");
    EXPECT_EQ (quoted, "\"a\\\"b\\\\c\\nd\"");
    EXPECT_EQ (juce::JSON::parse ("{\"k\": " + quoted + "}")["k"].toString(), "a\"b\\c\nd");
}

// Guards against header injection through a trip key holding line breaks or other control characters.
TEST (CommunityText, ControlCharactersAreDetected)
{
    const struct { const char* text; bool control; } cases[] = {
        { "plain key", false }, { "\xe9\x9f\xb3key", false }, { "a\rb", true }, { "a\nb", true },
        { "a\tb", true }, { "a\x7f", true }, { "a\xc2\x85", true }, { "a\xe2\x80\xa8", true },
    };
    for (auto& c : cases)
        EXPECT_EQ (containsControlCharacters (juce::String::fromUTF8 (c.text)), c.control) << c.text;
}

// Guards against deep nesting reaching JUCE's recursive JSON parser, and brackets in strings counting.
TEST (CommunityText, JsonNestingIsBoundedBeforeParsing)
{
    EXPECT_TRUE (jsonNestingWithin ("[{\"a\": [1]}]", 3));
    EXPECT_FALSE (jsonNestingWithin ("[{\"a\": [[1]]}]", 3));
    EXPECT_TRUE (jsonNestingWithin ("[\"[[[[[[\", \"\\\"[[[[\"]", 1));
    EXPECT_FALSE (jsonNestingWithin (juce::String::repeatedString ("[", 100000), 16));
    EXPECT_TRUE (jsonNestingWithin ("not json at all", 0));
    // JUCE reads single-quoted strings too: a '"' inside one must not hide the nesting after it.
    const auto deep = juce::String::repeatedString ("[", 60000) + juce::String::repeatedString ("]", 60000);
    EXPECT_FALSE (jsonNestingWithin ("['\"', " + deep + "]", 16));
    EXPECT_FALSE (jsonNestingWithin ("{\"a\": '\\'\"', \"b\": " + deep + "}", 16));
    EXPECT_TRUE (jsonNestingWithin ("['[[[[', \"'[[[[\"]", 1));
}

// Guards against an empty header value that curl would drop instead of sending.
TEST (CommunityText, EmptyHeaderValuesUseTheSemicolonForm)
{
    EXPECT_EQ (headerLine ("comment", ""), "comment;");
    EXPECT_EQ (headerLine ("comment", "x"), "comment: x");
}
