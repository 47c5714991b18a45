#!/bin/bash
# tools/ardour/check_export_routes.sh BUNDLE.vst3 [WORKDIR=$ZALPROD/check]
#
# The by-hand check in Ardour 7.3 (Dummy backend, 48 kHz), scripted with the tools in ../shared/ardour
# beside the repository (ZAL_ARDOUR_TOOLS names another copy), copied to $ZALPROD/tools when missing
# (ZALPROD: /tmp/zalprod unless set; another root gets a copy whose paths point into it):
#   session "steps": make_steps2.py (10 notes at odd places, breath held), imported as a MIDI region through the
#     Ardour GUI on Xvfb, ZAL3 at its defaults (chorus and reverb on), range 0..6 s.
#     Lua exports at buffer sizes 64 and 1024 and one ardour7-export, each compared with Lua 1024.
#   session "auto": the same, with the reverb's Wet/Dry (parameter 226) automated in Play mode
#     (0 s 0.10, 1 s 0.10, 3 s 0.90, 5 s 0.30, 6 s 0.30). Lua exports at 64 and 1024, compared.
#   sessions "range" and "range-lfo": "steps" with its session range at 2.5..6 s (its fifth note 3 ms into
#     the range, the note's breath before it), at the defaults and with LFO 1 (+-) on filter 1 frequency
#     (depth 3) and LFO 2 (+-) on the oscillators' pitch (depth 1). Per session two Lua exports of the range
#     at 1024 in one process, one at 64 and one ardour7-export, each compared with the first.
# Prints per comparison: IDENTICAL, or the largest difference in dB re peak and the first differing frame.
# Exit 0 when the "steps" and "range" exports are all bit-identical, 1 when they differ, 2 when a step failed.
#
# The sessions are rebuilt when the bundle's binary differs from the one they were made with (sha256);
# REUSE=1 keeps existing sessions, FRESH=1 always rebuilds. Needs: apt-get install ardour python3-numpy xdotool
# (and Xvfb, openbox, ImageMagick, which the GUI import uses). Env: WAVECACHE=path of a wave cache to use,
# DISP=X display number for the GUI import (default: first free from 71), LUA_TIMEOUT (300 s per Lua export),
# ARDEXP_TIMEOUT (180 s per ardour7-export try; it hangs now and then inside Ardour), TRIES (3).
# Takes about 110 s with a fresh session build (GUI import 40-60 s), about 55 s reusing the sessions (measured
# on main's bundle, machine busy with builds); retries and timeouts can stretch it to ~20 min at worst.
set -u
[ $# -ge 1 ] || { sed -n 2,25p "$0"; exit 2; }
R=$(realpath -m "${ZALPROD:-/tmp/zalprod}")
bundle=$(realpath "$1"); W=$(realpath -m "${2:-$R/check}")
T=$R/tools; PY=/usr/bin/python3; TRIES=${TRIES:-3}
t_start=$(date +%s)
repo=$(cd "$(dirname "$0")/../.." && pwd)
ardour_tools=${ZAL_ARDOUR_TOOLS:-$repo/../shared/ardour}
so=$(ls "$bundle"/Contents/x86_64-linux/*.so 2>/dev/null | head -1)
[ -n "$so" ] || { echo "no plug-in binary in $bundle"; exit 2; }
command -v /usr/lib/ardour7/luasession >/dev/null || { echo "Ardour 7 missing: apt-get install -y ardour python3-numpy xdotool"; exit 2; }
$PY -c 'import numpy' 2>/dev/null || { echo "python3-numpy missing"; exit 2; }
if [ ! -e "$T/wa.py" ]; then
	[ -d "$ardour_tools" ] || { echo "no Ardour tools at $ardour_tools: set ZAL_ARDOUR_TOOLS"; exit 2; }
	mkdir -p "$R/run" && cp -r "$ardour_tools" "$T" && chmod -R u+w "$T"
	[ "$R" = /tmp/zalprod ] || grep -rl /tmp/zalprod "$T" | xargs -r sed -i "s|/tmp/zalprod/|$R/|g"
fi
mkdir -p "$R/run" "$W"
export ZENV=$W/env
. "$T/env.sh"          # private HOME, XDG folders, VST3_PATH under $W/env; defines ardour_lua
log() { echo "$(date +%T) $*"; }
fail() { log "FAILED: $*"; exit 2; }

# --- wave cache, so the first render does not build the tables
wc=$HOME/.config/ZAL/wavecache.dat
if [ ! -s "$wc" ]; then
	mkdir -p "$(dirname "$wc")"
	builddir=$(dirname "$(dirname "$(dirname "$(dirname "$(dirname "$bundle")")")")")
	for c in "${WAVECACHE:-}" "$repo/build/test-wave-cache/wavecache.dat" "$builddir/test-wave-cache/wavecache.dat"; do
		[ -n "$c" ] && [ -s "$c" ] && { cp "$c" "$wc"; chmod u+w "$wc"; log "wave cache from $c"; break; }
	done
	if [ ! -s "$wc" ] && [ -x "$builddir/tests/zal_test_wave_cache" ]; then
		"$builddir/tests/zal_test_wave_cache" "$wc" >/dev/null 2>&1 && log "wave cache built with $builddir/tests/zal_test_wave_cache"
	fi
	[ -s "$wc" ] || log "WARNING: no wave cache; the first render builds the tables"
fi

# --- the bundle into the private VST3 folder, scanned
ZAL3_BUNDLE=$bundle "$T/scan.sh" > "$W/scan.log" 2>&1
grep -q "Found Plugin: ZAL3" "$W/scan.log" || { cat "$W/scan.log"; fail "scan"; }
sha=$(sha256sum "$so" | cut -c1-64)
log "bundle $bundle (sha256 ${sha:0:16})"

# --- sessions
lua_step() { # MARKER LOG SCRIPT ARGS... : ardour_lua with retries (its Lua session crashes now and then)
	local marker=$1 lg=$2 try; shift 2
	for try in $(seq 1 "$TRIES"); do
		timeout -k 10 "${LUA_TIMEOUT:-300}" bash -c '. "$0/env.sh"; ardour_lua "$@"' "$T" "$@" > "$lg" 2>&1
		grep -q "^$marker" "$lg" && return 0
		log "retry $(basename "$1") ($try)"
	done
	return 1
}
lfo_routes="88=0.381818,90=0.613636,91=0.65,92=0.418182,94=0.0227273,95=0.55" # normalised: slots 2 and 3
build_sessions() {
	rm -rf "$W/steps" "$W/auto" "$W/range" "$W/range-lfo" "$W/sessions.sha"; mkdir -p "$W/steps" "$W/auto" "$W/range" "$W/range-lfo"
	$PY "$T/make_steps2.py" "$W/steps2.mid" || fail "make_steps2.py"
	local d=${DISP:-}
	if [ -z "$d" ]; then for d in $(seq 71 99); do [ -e "/tmp/.X11-unix/X$d" ] || break; done; fi
	sed -e "s|gui-up.sh \"\$GW\" 71 |gui-up.sh \"\$GW\" $d |" -e "s|DISPLAY=:71|DISPLAY=:$d|" "$T/gui-import.sh" > "$W/gui-import.sh"
	chmod +x "$W/gui-import.sh"
	local ok="" try
	for try in $(seq 1 "$TRIES"); do
		rm -rf "$W/steps/s"
		lua_step "EMPTY OK" "$W/steps/empty.log" "$T/empty.lua" "$W/steps/s" s || fail "empty session"
		"$W/gui-import.sh" "$W/steps/s" "$W/steps2.mid" ZAL3 VST3 > "$W/steps/import.log" 2>&1
		grep -q "GUI IMPORT OK" "$W/steps/import.log" && { ok=1; break; }
		log "retry GUI import on :$d ($try)"; sleep 2
	done
	[ -n "$ok" ] || { tail -5 "$W/steps/import.log"; fail "GUI import (screenshots in $W/steps/s.gui)"; }
	cp -a "$W/steps/s" "$W/auto/s"
	cp -a "$W/steps/s" "$W/range/s"
	cp -a "$W/steps/s" "$W/range-lfo/s"
	"$T/finish.sh" "$W/steps/s" "" "" > "$W/steps/finish.log" 2>&1
	grep -q "search path cleared" "$W/steps/finish.log" && grep -q "FINISH OK" "$W/steps/finish.log" || fail "finish steps"
	"$T/finish.sh" "$W/auto/s" "" 226 > "$W/auto/finish.log" 2>&1
	grep -q "search path cleared" "$W/auto/finish.log" && grep -q "automated[[:space:]]226[[:space:]]Wet/Dry[[:space:]]points[[:space:]]5" "$W/auto/finish.log" || fail "finish auto"
	RANGE_START=2.5 "$T/finish.sh" "$W/range/s" "" "" > "$W/range/finish.log" 2>&1
	RANGE_START=2.5 "$T/finish.sh" "$W/range-lfo/s" "$lfo_routes" "" > "$W/range-lfo/finish.log" 2>&1
	for d in range range-lfo; do
		grep -q "search path cleared" "$W/$d/finish.log" && grep -q "session range[[:space:]]120000[[:space:]]288000" "$W/$d/finish.log" || fail "finish $d"
	done
	grep -q "set[[:space:]]95" "$W/range-lfo/finish.log" || fail "LFO routes"
	lua_step "INSPECT OK" "$W/steps/inspect.log" "$T/inspect.lua" "$W/steps/s" s || fail "inspect"
	grep -q "notes[[:space:]]10$" "$W/steps/inspect.log" && grep -q "proc[[:space:]]0[[:space:]]ZAL3[[:space:]]true" "$W/steps/inspect.log" || { cat "$W/steps/inspect.log"; fail "session content"; }
	echo "$sha" > "$W/sessions.sha"
	log "sessions built"
}
if [ "${FRESH:-0}" = 1 ] || [ ! -s "$W/steps/s/s.ardour" ] || [ ! -s "$W/auto/s/s.ardour" ] || [ ! -s "$W/range-lfo/s/s.ardour" ] || [ ! -s "$W/sessions.sha" ]; then build_sessions
elif [ "$(cat "$W/sessions.sha")" != "$sha" ] && [ "${REUSE:-0}" != 1 ]; then log "bundle changed: rebuilding the sessions"; build_sessions
else log "reusing the sessions in $W"; fi

# --- exports
lua_export() { # SESSION OUT.wav BUFSIZE [COUNT=1] : [0, 6 s), or with START_S set [START_S, START_S + 3.5 s)
	local try secs=6 count=${4:-1} first=$2
	[ -n "${START_S:-}" ] && secs=3.5
	[ "$count" -gt 1 ] && first=${2%.wav}-1.wav
	for try in $(seq 1 "$TRIES"); do
		timeout -k 10 "${LUA_TIMEOUT:-300}" "$T/exp.sh" "$1" "$2" "$secs" 0 "$count" "$3" >/dev/null 2>&1
		grep -q "^EXPORT OK" "${2%.wav}.log" && [ -s "$first" ] && return 0
		log "retry Lua export $(basename "$2") ($try)"
	done
	fail "Lua export $2 (${2%.wav}.log)"
}
ard_export() { # SESSION OUT.wav
	local try
	for try in $(seq 1 "$TRIES"); do
		"$T/ardexport.sh" "$1" "$2" >/dev/null 2>&1
		[ -s "$2" ] && grep -q "Done" "${2%.wav}.log" && return 0
		log "retry ardour7-export ($try; hang or crash)"
	done
	fail "ardour7-export (${2%.wav}.log)"
}
O=$W/out; rm -rf "$O"; mkdir -p "$O"
for b in 64 1024; do lua_export "$W/steps/s" "$O/steps-b$b.wav" $b; done
ard_export "$W/steps/s" "$O/steps-ardexport.wav"
for b in 64 1024; do lua_export "$W/auto/s" "$O/auto-b$b.wav" $b; done
for d in range range-lfo; do
	START_S=2.5 lua_export "$W/$d/s" "$O/$d-b1024.wav" 1024 2
	START_S=2.5 lua_export "$W/$d/s" "$O/$d-b64.wav" 64
	ard_export "$W/$d/s" "$O/$d-ardexport.wav"
done
log "exports done"

# --- comparisons
compare() { # LABEL A B [BLOCKSIZES...]
	local label=$1 a=$2 b=$3 r first n; shift 3
	r=$($PY "$T/wa.py" cmp "$a" "$b" 0.5)
	first=$(echo "$r" | sed -n 's/.*first differing frame \([0-9]*\).*/\1/p')
	printf '%-34s %s\n' "$label" "$(echo "$r" | sed -e 's/; first >-120.*//')"
	if [ -n "$first" ]; then for n in "$@"; do
		printf '%-34s first differing frame %s: %s into the %s-sample block starting at %s\n' "" "$first" $(( first % n )) "$n" $(( first / n * n ))
	done; fi
	echo "$r" | grep -q '^IDENTICAL'
}
echo "== steps2, defaults (chorus and reverb on): each against the Lua export at 1024"
same=1
compare "Lua 64 vs Lua 1024" "$O/steps-b1024.wav" "$O/steps-b64.wav" || same=0
compare "ardour7-export vs Lua 1024" "$O/steps-b1024.wav" "$O/steps-ardexport.wav" || same=0
echo "== steps2, reverb Wet/Dry automated in Ardour"
compare "Lua 64 vs Lua 1024 (automated)" "$O/auto-b1024.wav" "$O/auto-b64.wav" 64 1024
for d in range range-lfo; do
	echo "== steps2, range 2.5..6 s$([ $d = range-lfo ] && echo ", LFO 1 on filter 1, LFO 2 on pitch"): each against the first Lua export at 1024"
	compare "Lua 64" "$O/$d-b1024-1.wav" "$O/$d-b64.wav" || same=0
	compare "ardour7-export" "$O/$d-b1024-1.wav" "$O/$d-ardexport.wav" || same=0
	compare "second Lua 1024, same process" "$O/$d-b1024-1.wav" "$O/$d-b1024-2.wav" || same=0
done
echo "elapsed $(( $(date +%s) - t_start )) s; files in $O"
if [ $same = 1 ]; then echo "RESULT: Lua 64, Lua 1024 (twice for the ranges) and ardour7-export bit-identical"; exit 0; fi
echo "RESULT: the export routes differ"; exit 1
