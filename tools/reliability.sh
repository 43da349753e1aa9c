#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the reliability summary at the end of `make test`: inputs tried by
# each fuzz target (from the fuzz build's stats) and the hostile-input cases
# run by each test build (from CTest's log of its last run), with the number
# of failures. Exits non-zero when that number is not 0.
#   tools/reliability.sh FUZZ_BUILD TEST_BUILD...
set -u
fuzz=$1
shift
failures=0
echo "Reliability summary"
if [ -f "$fuzz/fuzz/stats" ]; then
    while read -r target runs status; do
        f=0
        [ "$status" = 0 ] || f=1
        failures=$((failures + f))
        printf '  fuzz %-10s %10s inputs tried, %d failed\n' "$target" "$runs" "$f"
    done <"$fuzz/fuzz/stats"
else
    echo "  fuzz: no results (fuzz targets not run)"
    failures=$((failures + 1))
fi
for b in "$@"; do
    log=$b/Testing/Temporary/LastTest.log
    if [ ! -f "$log" ]; then
        echo "  hostile inputs ($b): not run"
        continue
    fi
    # Each case is one "Test: Hostile..." block ending in "Test Passed." or
    # "Test Failed." (or a timeout / not-run line).
    res=$(awk '
        /^[0-9]+\/[0-9]+ Test: Hostile/ { inh = 1; next }
        inh && /^Test Passed\./ { run++; inh = 0; next }
        inh && /^Test (Failed|Not Run)|^\*\*\*|Test time.*Timeout/ { run++; bad++; inh = 0; next }
        END { printf "%d %d", run, bad }' "$log")
    run=${res% *}
    bad=${res#* }
    failures=$((failures + bad))
    printf '  hostile inputs (%s): %d cases run, %d failed\n' "$(basename "$b")" "$run" "$bad"
done
echo "  failures: $failures"

# One closing line for every test of the run: each build's CTest tests and
# each fuzz target. A test that skipped itself (it says why in its output)
# is counted as skipped, neither passed nor failed.
passed=0
failed=0
skipped=0
for b in "$@"; do
    log=$b/Testing/Temporary/LastTest.log
    [ -f "$log" ] || continue
    p=$(grep -c '^Test Passed\.' "$log")
    s=$(grep -c '^Skip regular expression found in output' "$log")
    t=$(grep -c '^[0-9]*/[0-9]* Test: ' "$log")
    passed=$((passed + p))
    skipped=$((skipped + s))
    failed=$((failed + t - p - s))
done
if [ -f "$fuzz/fuzz/stats" ]; then
    while read -r target runs status; do
        if [ "$status" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    done <"$fuzz/fuzz/stats"
fi
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failures" = 0 ]
