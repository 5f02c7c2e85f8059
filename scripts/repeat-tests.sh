#!/bin/sh
# Runs the whole test suite the way the README does, N times in a row (default 20), and stops at
# the first failing run. Usage: scripts/repeat-tests.sh [runs] [build folder]
set -u
runs="${1:-20}"
build="${2:-build}"
log="$build/repeat-tests.log"
: > "$log"

i=1
while [ "$i" -le "$runs" ]; do
    start=$(date +%s)
    if xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
        ctest --test-dir "$build" -j"$(nproc)" --output-on-failure >> "$log" 2>&1; then
        echo "run $i: passed in $(( $(date +%s) - start )) s"
    else
        echo "run $i: FAILED after $(( $(date +%s) - start )) s (see $log)"
        exit 1
    fi
    i=$((i + 1))
done
echo "all $runs runs passed"
