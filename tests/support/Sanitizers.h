#pragma once

#include <gtest/gtest.h>

// Heavy single-threaded tests (whole-table spectra, damaged 75 MB caches)
// gain nothing from ThreadSanitizer and cost minutes under it; the plain and
// the address trees run them.
#if defined(__SANITIZE_THREAD__)
#define ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "single-threaded and heavy: run by the other trees"
#else
#define ZAL_SKIP_HEAVY_UNDER_THREAD_SANITIZER() (void) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool zalSanitizedBuild = true;
#else
constexpr bool zalSanitizedBuild = false;
#endif
