#!/usr/bin/env bash
# Builds everything in one tree and runs every test; then runs the engine's
# tests again under ThreadSanitizer and AddressSanitizer+UBSan (small trees of
# the engine library only, sharing the main tree's wave cache), and the cloud
# library's tests under AddressSanitizer+UBSan and ThreadSanitizer (trees of
# that library only).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

jobs=$(nproc)
build=${ZAL_BUILD_DIR:-$root/build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 1200)

if [ "${ZAL_SKIP_SANITIZERS:-0}" != 1 ]; then
    for san in thread address; do
        tree="$root/build-$san"
        cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DZAL_ENGINE_ONLY=ON -DZAL_SANITIZE=$san -DZAL_TEST_WAVE_CACHE="$build/test-wave-cache/wavecache.dat" >/dev/null
        cmake --build "$tree" -j"$jobs"
        (cd "$tree" && \
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
            LSAN_OPTIONS="suppressions=$root/tests/support/leak-suppressions.txt" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
            ctest --output-on-failure -j"$jobs" --timeout 1800)
    done
    # The sign-in dialog's tests need JUCE's GUI modules: only the address tree builds them.
    for san in address thread; do
        tree="$root/build-cloud-$san"
        gui=$([ "$san" = address ] && echo ON || echo OFF)
        cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DZAL_CLOUD_ONLY=ON -DZAL_CLOUD_GUI=$gui -DZAL_SANITIZE=$san >/dev/null
        cmake --build "$tree" -j"$jobs"
        (cd "$tree" && \
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
            LSAN_OPTIONS="suppressions=$root/tests/support/leak-suppressions.txt" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
            ctest --output-on-failure -j"$jobs" --timeout 1800)
    done
fi
