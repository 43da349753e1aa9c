#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a fuzz build for the same number of seconds, all
# at once, each on its own working corpus seeded from fuzz/corpus/<target>.
# Writes <build>/fuzz/stats (one line per target: name, inputs tried, exit
# status) and the full log of each run beside it; fails when any target
# found a crash, a leak or a sanitizer report.
#   tools/fuzz.sh BUILD_DIR SECONDS
set -u
build=$1
seconds=$2
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "$build" && pwd)/fuzz
mkdir -p "$out/artifacts"
targets="templates keys alias utf8"

run_one() {
    t=$1
    case $t in
        templates) extra="-max_len=4096 -dict=$src/fuzz/templates.dict" ;;
        keys | utf8) extra="-max_len=4096" ;;
        alias) extra="-max_len=16384" ;;
    esac
    mkdir -p "$out/corpus/$t"
    # The working corpus comes first, so new inputs never land in the sources.
    # shellcheck disable=SC2086
    "$out/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" $extra \
        "$out/corpus/$t" "$src/fuzz/corpus/$t" >"$out/$t.log" 2>&1
    echo $? >"$out/$t.status"
}

for t in $targets; do
    run_one "$t" &
done
wait

failed=0
: >"$out/stats"
for t in $targets; do
    status=$(cat "$out/$t.status" 2>/dev/null || echo 1)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$t.log" | tail -n 1)
    [ -n "$runs" ] || runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$out/$t.log" | tail -n 1)
    echo "$t ${runs:-0} $status" >>"$out/stats"
    if [ "$status" != 0 ]; then
        failed=1
        echo "fuzz target $t failed (status $status); the end of its log:"
        tail -n 60 "$out/$t.log"
        for a in "$out/artifacts/$t-"*; do
            [ -e "$a" ] && echo "  artifact: $a"
        done
    fi
done
exit $failed
