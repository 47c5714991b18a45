// Outside text that ends inside a UTF-8 sequence, or holds malformed ones, is
// read within its bytes and becomes valid text.
#include "processor/CommunityHttp.h"
#include "processor/OutsideXml.h"
#include "processor/OutsideText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Bytes placed right before a page that may not be read: any read past their
// end crashes at once, with or without AddressSanitizer.
class GuardedBytes
{
public:
    explicit GuardedBytes (const std::string& bytes)
    {
        page = (size_t) ::sysconf (_SC_PAGESIZE);
        base = static_cast<char*> (::mmap (nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect (base + page, page, PROT_NONE);
        data = base + page - bytes.size();
        std::memcpy (data, bytes.data(), bytes.size());
        size = bytes.size();
    }
    ~GuardedBytes() { ::munmap (base, 2 * page); }

    char* data = nullptr;
    size_t size = 0;

private:
    char* base = nullptr;
    size_t page = 0;
};

// Every walk over the string stays inside it when it is valid UTF-8.
bool isValidText (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString (raw, (int) std::strlen (raw) + 1);
}

std::string chunkAround (const std::string& text)
{
    std::string chunk ("VC2!\0\0\0\0", 8);
    const auto length = (juce::uint32) text.size();
    std::memcpy (chunk.data() + 4, &length, 4); // little-endian host
    return chunk + text;
}
} // namespace

// Guards against a cut-off or malformed sequence being copied unchecked, so
// that later walks over the string step past its end.
TEST (OutsideText, MalformedSequencesBecomeReplacementCharacters)
{
    const struct { const char* bytes; const char* text; } cases[] = {
        { "abc\xe3", "abc\xef\xbf\xbd" },              // cut off after the lead byte
        { "abc\xe3\x81", "abc\xef\xbf\xbd\xef\xbf\xbd" }, // cut off after one continuation
        { "\xf0\x9f\x8e", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "a\xc0\xafz", "a\xef\xbf\xbd\xef\xbf\xbdz" }, // overlong
        { "a\xed\xa0\x80z", "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdz" }, // surrogate
        { "\xe9\x9f\xb3 ok", "\xe9\x9f\xb3 ok" },
    };
    for (auto& c : cases)
    {
        GuardedBytes bytes (c.bytes);
        const auto text = zal::textFromOutsideUtf8 (bytes.data, bytes.size);
        EXPECT_TRUE (isValidText (text)) << c.bytes;
        EXPECT_EQ (text, juce::String::fromUTF8 (c.text)) << c.bytes;
    }
    // Text ends at the first zero byte, as the bank's and the chunk's writers end it.
    const char withZero[] = "ab\0cd";
    EXPECT_EQ (zal::textFromOutsideUtf8 (withZero, 5), "ab");
}

// Guards against a state chunk, a server reply or a document whose last bytes
// are a cut-off sequence being read past their end.
TEST (OutsideText, OutsideDocumentsEndingMidSequenceStayInBounds)
{
    GuardedBytes chunk (chunkAround ("<ZALState a=\"\xe9\x9f\"/>"));
    auto parsed = zal::parseOutsideXmlChunk (chunk.data, chunk.size);
    ASSERT_NE (parsed.element, nullptr) << parsed.error;
    EXPECT_TRUE (isValidText (parsed.element->getStringAttribute ("a")));

    // Ending mid-sequence after the root, in a text and in a value: refused, read in bounds.
    for (const char* text : { "<ZALState>\xe9\x9f\xb3</ZALState>\xe3", "<ZALState>\xe9\x9f", "<ZALState a=\"\xe9" })
    {
        GuardedBytes inChunk (chunkAround (text));
        EXPECT_EQ (zal::parseOutsideXmlChunk (inChunk.data, inChunk.size).element, nullptr) << text;
        GuardedBytes document (text);
        EXPECT_EQ (zal::parseOutsideXml (document.data, document.size).element, nullptr) << text;
    }

    zal::HttpReply reply;
    const char body[] = "[{\"programName\": \"\xe9\x9f\xb3\"}]\xe3";
    reply.body.append (body, sizeof (body) - 1);
    EXPECT_TRUE (isValidText (reply.bodyText()));
    EXPECT_EQ (juce::JSON::parse (reply.bodyText())[0]["programName"].toString(), juce::String::fromUTF8 ("\xe9\x9f\xb3"));
}
