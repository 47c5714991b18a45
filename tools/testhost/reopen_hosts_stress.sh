#!/bin/bash
# The reopen-hosts check under load: several at once, each in a HOME of its
# own (each starts its own Xvfb), with a busy loop on every core. Prints each
# run's failures and the mismatches per host and kind over all runs.
# Usage: reopen_hosts_stress.sh BUILD_DIR [CHECKS_AT_ONCE] [ROUNDS_EACH] [OUT_DIR]
# The wave cache is $ZAL_TEST_WAVE_CACHE, else the build tree's.
set -u
build=$(cd "${1:?usage: reopen_hosts_stress.sh BUILD_DIR [CHECKS_AT_ONCE] [ROUNDS_EACH] [OUT_DIR]}" && pwd)
at_once=${2:-3}
rounds=${3:-10}
out=${4:-$build/reopen-hosts-stress}
here=$(cd "$(dirname "$0")" && pwd)
testhost=$build/tools/testhost/zal_testhost
bundle=$build/processor/ZAL3_artefacts/Release/VST3/ZAL3.vst3
cache=${ZAL_TEST_WAVE_CACHE:-$build/test-wave-cache/wavecache.dat}
[ -x "$testhost" ] && [ -d "$bundle" ] && [ -f "$cache" ] || { echo "build zal_testhost and ZAL3_VST3 first; no wave cache at $cache" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out"
busy=()
stop_busy() {
    [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null
    wait "${busy[@]}" 2>/dev/null
    busy=()
}
trap stop_busy EXIT
for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy+=($!)
done

start=$(date +%s)
checks=()
for n in $(seq "$at_once"); do
    sh "$here/../../tests/support/run_in_own_home.sh" "$out/home-$n" "$cache" \
        "$testhost" --reopen-hosts "$bundle" --rounds "$rounds" > "$out/run-$n.log" 2>&1 &
    checks+=($!)
done
status=0
for p in "${checks[@]}"; do
    wait "$p" || status=1
done
stop_busy
trap - EXIT

echo "$at_once checks at once, $rounds rounds each, busy loops on $(nproc) cores: $(($(date +%s) - start)) s"
for n in $(seq "$at_once"); do
    echo "run $n: $(grep -c '^FAIL' "$out/run-$n.log") failures ($out/run-$n.log)"
done
grep -h '^FAIL' "$out"/run-*.log | sort | uniq -c | sort -rn | head -40
awk '/^SUMMARY/ {
        for (i = 2; i <= NF; ++i) { split ($i, kv, "="); f[kv[1]] = kv[2] }
        key = f["host"] " " f["kind"]
        if (!(key in rounds)) order[++n] = key
        rounds[key] += f["rounds"]; load[key] += f["load"]; saved[key] += f["saved-copy"]; reopened[key] += f["reopened-copy"]
        state[key] += f["state"]; render[key] += f["render"]
        split (f["copy-wait-ms"], w, "/"); if (w[2] > wait[key]) wait[key] = w[2]
        split (f["reopened-wait-ms"], w, "/"); if (w[2] > rwait[key]) rwait[key] = w[2]
     }
     END {
        printf "%-9s %-18s %6s %5s %10s %13s %6s %7s %12s\n", "host", "kind", "rounds", "load", "saved-copy", "reopened-copy", "state", "render", "max wait ms"
        for (i = 1; i <= n; ++i) { k = order[i]; split (k, hk, " ")
            printf "%-9s %-18s %6d %5d %10d %13d %6d %7d %6d/%-6d\n", hk[1], hk[2], rounds[k], load[k], saved[k], reopened[k], state[k], render[k], wait[k], rwait[k] }
     }' "$out"/run-*.log
exit $status
