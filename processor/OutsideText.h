#pragma once

#include <juce_core/juce_core.h>

namespace zal
{
// Text from outside (a file, a state chunk, a server's reply) as a string
// that is valid UTF-8 throughout. JUCE copies UTF-8 bytes unchecked, and a
// lead byte whose sequence is cut off makes every later walk over the string
// step past its terminating zero. Reads at most numBytes and stops at the
// first zero byte; each malformed sequence becomes U+FFFD.
juce::String textFromOutsideUtf8 (const void* data, size_t numBytes);
} // namespace zal
