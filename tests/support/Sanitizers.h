#pragma once

#include <gtest/gtest.h>

// How many times slower than the main tree this tree runs the tests: each
// sanitizer tree sets it (tests/CMakeLists.txt). A bound on wall time is that
// many times longer there; a test that repeats work the sanitizer needs to
// see only once may repeat it that many times fewer.
#ifndef ZAL_TEST_SLOWDOWN
#define ZAL_TEST_SLOWDOWN 1
#endif
constexpr int zalTestSlowdown = ZAL_TEST_SLOWDOWN;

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
