#!/usr/bin/env bash
# Builds and starts the standalone program; without a display it starts Xvfb for it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

build=${ZAL_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

if ! cmake --build "$build" --target help | grep -q '^ZAL3_Standalone'; then
    echo "run: the standalone program is not part of this build yet" >&2
    exit 1
fi
cmake --build "$build" -j"$(nproc)" --target ZAL3_Standalone

app=$(find "$build" -type f -name ZAL3 -path '*Standalone*' -perm -u+x | head -n 1)
if [ -z "$app" ]; then
    echo "run: built, but the ZAL3 program was not found under $build" >&2
    exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
    display=:${ZAL_XVFB_DISPLAY:-87}
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    export DISPLAY=$display
    sleep 1
    echo "run: no display; started Xvfb on $DISPLAY"
fi

"$app" "$@"
