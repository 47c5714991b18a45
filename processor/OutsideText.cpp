/*
 * Copies bytes into a string and repairs malformed UTF-8 on the way. One pass steps over
 * well-formed sequences and builds a separate buffer only once it meets a bad byte; until then
 * nothing is copied.
 */
#include "processor/OutsideText.h"

#include <string>

namespace zal
{
namespace
{
// Length of the well-formed sequence at p (at most `available` bytes), or 0.
size_t validSequenceLength (const unsigned char* p, size_t available)
{
    const auto lead = p[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // overlong
        else if (lead == 0xed)
            high = 0x9f; // surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // overlong
        else if (lead == 0xf4)
            high = 0x8f; // beyond U+10FFFF
    }
    else
        return 0;

    // The length is tested first, so a sequence cut off by the end of the data is refused before
    // its missing bytes are read.
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

juce::String textFromOutsideUtf8 (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    // Well-formed runs are copied whole: a state of many megabytes is mostly one.
    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto* start = reinterpret_cast<const char*> (bytes);
    std::string clean;
    size_t runStart = 0;
    size_t i = 0;
    while (i < numBytes && bytes[i] != 0)
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }
        const auto length = validSequenceLength (bytes + i, numBytes - i);
        if (length > 0)
        {
            i += length;
            continue;
        }
        // Room for one replacement, where one byte becomes three; further ones may make the buffer
        // grow.
        if (clean.empty())
            clean.reserve (numBytes + 2);
        clean.append (start + runStart, i - runStart).append ("\xef\xbf\xbd");
        // Just one byte is given up, and the next is judged afresh: e3 81 41 becomes two U+FFFD
        // and then 'A'.
        runStart = ++i;
    }
    // Each replacement adds three bytes, so an empty buffer means none was needed and the source
    // is taken directly, up to the zero byte or the end.
    if (clean.empty())
        return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + i));
    clean.append (start + runStart, i - runStart);
    return juce::String (juce::CharPointer_UTF8 (clean.data()), juce::CharPointer_UTF8 (clean.data() + clean.size()));
}
} // namespace zal
