#!/usr/bin/env bash
# Builds everything in one tree and runs every test; then builds and runs the
# tests listed for each sanitizer (zal_sanitize in tests/CMakeLists.txt) under
# ThreadSanitizer and under AddressSanitizer+UBSan, in two smaller trees that
# share the main tree's wave cache and its objects of JUCE's GUI and plug-in
# modules (compiled without sanitizers either way). The sanitizer trees build
# while the main tree's tests run, at the lowest priority: many of those tests
# wait (on servers, time limits, a window manager) and leave a core idle.
# Each phase reports its wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

jobs=$(nproc)
build=${ZAL_BUILD_DIR:-$root/build}

phase_log=$(mktemp)
trap 'rm -f "$phase_log"' EXIT

# phase NAME COMMAND...: runs the command and notes its wall time and the CPU
# time (user+sys) of everything it ran.
children_cpu() {
    local f
    f=$(mktemp)
    times > "$f"    # a builtin run in this shell, so it counts this shell's children
    children_cpu_now=$(sed -n 2p "$f" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, a, "m"); sub("s", "", a[2]); t += a[1] * 60 + a[2] } printf "%.1f", t }')
    rm -f "$f"
}
phase() {
    local name=$1 t0 c0 t1 rc=0
    shift
    t0=$(date +%s.%N); children_cpu; c0=$children_cpu_now
    "$@" || rc=$?
    t1=$(date +%s.%N); children_cpu
    awk -v n="$name" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$children_cpu_now" \
        'BEGIN { printf "%-18s wall %7.1f s   cpu %7.1f s\n", n, t1 - t0, c1 - c0 }' >> "$phase_log"
    tail -n 1 "$phase_log" | sed 's/^/phase /' >&2
    return $rc
}
run_ctest() {
    local tree=$1 timeout=$2
    (cd "$tree" && \
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        LSAN_OPTIONS="suppressions=$root/tests/support/leak-suppressions.txt" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ctest --output-on-failure -j"$((2 * jobs))" --timeout "$timeout")
}

phase main-configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
phase main-build cmake --build "$build" -j"$jobs"

sanitizers="thread address"
[ "${ZAL_SKIP_SANITIZERS:-0}" != 1 ] || sanitizers=""
for san in $sanitizers; do
    phase $san-configure cmake -S . -B "$root/build-$san" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZAL_SANITIZER_TREE=ON -DZAL_SANITIZE=$san \
        -DZAL_TEST_WAVE_CACHE="$build/test-wave-cache/wavecache.dat" -DZAL_JUCE_OBJECTS_FROM="$build" >/dev/null
done
builds_pid=""
builds_log="$build/sanitizer-builds.log"
if [ -n "$sanitizers" ]; then
    set -m # a process group of its own, so that a failure ends the whole build
    (
        for san in $sanitizers; do
            phase "$san-build (beside)" nice -n 19 cmake --build "$root/build-$san" -j"$jobs"
        done
    ) < /dev/null > "$builds_log" 2>&1 &
    builds_pid=$!
    set +m
    trap 'rm -f "$phase_log"; [ -z "$builds_pid" ] || kill -- -"$builds_pid" 2>/dev/null || true' EXIT
fi

phase main-test run_ctest "$build" 1200

if [ -n "$builds_pid" ]; then
    rc=0
    phase sanitizer-builds-end wait "$builds_pid" || rc=$?
    builds_pid=""
    if [ $rc != 0 ]; then
        tail -n 60 "$builds_log"
        exit $rc
    fi
    for san in $sanitizers; do
        phase $san-test run_ctest "$root/build-$san" 1800
    done
fi

echo "Times per phase (wall; CPU time of all processes):"
cat "$phase_log"
