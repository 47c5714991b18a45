/*
 * Turns outside text into forms that fit header lines, URL paths and JSON, and checks text before
 * it is sent or parsed. The percent encoders share one byte loop and differ in the predicate that
 * says which bytes stay; the path encoder passes each piece through the segment encoder. The
 * functions keep no state between calls.
 */
#include "processor/CommunityText.h"

#include "processor/JsonScan.h"

#include <string>

namespace zal
{
namespace
{
// Works on UTF-8 bytes, not characters: "é" is C3 A9 and becomes "%C3%A9". "%" is never kept, so
// text that is already encoded is encoded again ("%20" gives "%2520").
juce::String percentEncodeBytes (const juce::String& text, bool (*keep) (unsigned char))
{
    // Built in one buffer: appending to a juce::String copies it each time.
    static const char* const hex = "0123456789ABCDEF";
    std::string result;
    const auto* bytes = text.toRawUTF8();
    for (size_t i = 0; bytes[i] != 0; ++i)
    {
        // Plain char may be signed; a byte such as C3 would then be negative and index outside the
        // hex table.
        const auto c = static_cast<unsigned char> (bytes[i]);
        if (keep (c))
            result += static_cast<char> (c);
        else
            result.append ({ '%', hex[c >> 4], hex[c & 15] });
    }
    return juce::String (result.data(), result.size());
}

bool isAsciiAlphaNumeric (unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool keepInHeaderValue (unsigned char c)
{
    return isAsciiAlphaNumeric (c) || c == '_' || c == '-' || c == '.' || c == '~' || c == '(' || c == ')';
}

bool keepInPathSegment (unsigned char c)
{
    return isAsciiAlphaNumeric (c) || c == '_' || c == '-' || c == '.' || c == '~';
}
} // namespace

juce::String percentEncodeHeaderValue (const juce::String& text)
{
    return percentEncodeBytes (text, keepInHeaderValue);
}

juce::String percentEncodePathSegment (const juce::String& text)
{
    // "." and ".." would be resolved by the HTTP client and move up the path.
    if (text == ".")
        return "%2E";
    if (text == "..")
        return "%2E%2E";
    return percentEncodeBytes (text, keepInPathSegment);
}

juce::String percentEncodePath (const juce::String& path)
{
    juce::StringArray segments;
    // The empty last argument means no quote characters, so a "/" between quotes still separates.
    // "a/../b" becomes "a/%2E%2E/b".
    segments.addTokens (path, "/", {});
    for (auto& segment : segments)
        segment = percentEncodePathSegment (segment);
    return segments.joinIntoString ("/");
}

juce::String jsonQuoted (const juce::String& text)
{
    // JSON::toString of a string var writes a complete, escaped literal.
    return juce::JSON::toString (juce::var (text), true);
}

bool containsControlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029)
            return true;
    }
    return false;
}

bool jsonNestingWithin (const juce::String& text, int maxDepth)
{
    JsonScan scan;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (scan.next (*p) == JsonScan::Step::open && scan.depth() > maxDepth)
            return false;
    // Limits depth only: unclosed or otherwise malformed JSON passes here and is left to the
    // parser.
    return true;
}

juce::String headerLine (const juce::String& name, const juce::String& value)
{
    return value.isEmpty() ? name + ";" : name + ": " + value;
}
} // namespace zal
