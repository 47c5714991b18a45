#!/bin/sh
# Runs one test program with a HOME of its own, emptied first and holding only
# a link to the shared, read-only wave cache (when it exists).
# Usage: run_in_own_home.sh <home> <wave cache file> <program> [arguments...]
set -eu
home=$1
cache=$2
shift 2

rm -rf "$home"
mkdir -p "$home/.config/ZAL"
if [ -f "$cache" ]; then
    ln -s "$cache" "$home/.config/ZAL/wavecache.dat"
fi

HOME=$home
ZAL_TEST_HOME=$home
export HOME ZAL_TEST_HOME
exec "$@"
