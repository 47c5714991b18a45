#pragma once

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
} // namespace zal
