#pragma once

#include <cstddef>
#include <cstdint>

namespace zal
{
// Whether XML 1.0 can hold the character: tab, LF, CR and the code points
// from U+0020 on, except surrogates, U+FFFE, U+FFFF and past U+10FFFF.
constexpr bool isXmlCharacter (std::uint32_t c) noexcept
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

// XML's white space: space, tab, LF and CR.
constexpr bool isXmlWhiteSpace (unsigned char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The length of the UTF-8 sequence at p (0 when it is malformed, overlong or
// cut off) and its code point. Surrogates and code points up to U+1FFFFF
// decode, as JUCE encodes them, to be left out as characters XML cannot hold:
// the reader and the writer decode alike.
inline std::size_t decodeUtf8 (const unsigned char* p, const unsigned char* end, std::uint32_t& code) noexcept
{
    const auto lead = p[0];
    std::size_t length = 0;
    unsigned char low = 0x80; // lowest second byte
    if (lead >= 0xc2 && lead <= 0xdf)
    {
        length = 2;
        code = lead & 0x1fu;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        code = lead & 0x0fu;
        if (lead == 0xe0)
            low = 0xa0;
    }
    else if (lead >= 0xf0 && lead <= 0xf7)
    {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xf0)
            low = 0x90;
    }
    else
        return 0;

    if ((std::size_t) (end - p) < length || p[1] < low)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3fu);
    }
    return length;
}
} // namespace zal
