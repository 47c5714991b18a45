#pragma once

#include <cmath>

namespace zal
{
// The rate the engine and the effects work at for what a host asked for:
// zero, negative, non-finite or absurdly high rates fall back to 44.1 kHz.
inline double usableSampleRate (double requested) noexcept
{
    return std::isfinite (requested) && requested >= 1000.0 && requested <= 768000.0 ? requested : 44100.0;
}
} // namespace zal
