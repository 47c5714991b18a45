#pragma once

#include <cmath>
#include <complex>
#include <vector>

namespace zal::test
{
// Amplitudes of harmonics 0 to n/2 of one period of n samples (n a power of
// two), scaled so that sin(h x) of amplitude a gives a at index h.
inline std::vector<double> harmonicAmplitudes (const float* period, int n)
{
    thread_local std::vector<std::complex<double>> x; // reused: large blocks cost page faults
    x.resize (size_t (n));
    for (int i = 0; i < n; ++i)
        x[size_t (i)] = period[i];

    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap (x[size_t (i)], x[size_t (j)]);
    }
    for (int size = 2; size <= n; size *= 2)
    {
        const auto step = std::polar (1.0, -2.0 * M_PI / size);
        for (int start = 0; start < n; start += size)
        {
            std::complex<double> w = 1.0;
            for (int k = 0; k < size / 2; ++k, w *= step)
            {
                const auto u = x[size_t (start + k)];
                const auto v = x[size_t (start + k + size / 2)] * w;
                x[size_t (start + k)] = u + v;
                x[size_t (start + k + size / 2)] = u - v;
            }
        }
    }

    std::vector<double> amplitudes (size_t (n / 2 + 1));
    for (int h = 0; h <= n / 2; ++h)
        amplitudes[size_t (h)] = std::abs (x[size_t (h)]) * (h == 0 ? 1.0 : 2.0) / n;
    return amplitudes;
}
} // namespace zal::test
