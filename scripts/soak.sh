#!/usr/bin/env bash
# Walks the patch life cycle with fresh seeds for a while: random sequences of user and pedal actions run
# against the whole program on emulated pedals, each checked at every quiet point (tests/zoom/lifecycle).
# Prints each seed, how many sequences and actions ran and how often each action was drawn; every failure
# with its shrunk sequence and the command that replays it. Exits non-zero when any sequence failed.
#
#   scripts/soak.sh MINUTES [tree]
#
# The tree is a build folder configured from this checkout (build/ by default; build-sanitize/ for the
# sanitizers, as scripts/sanitize.sh makes it). KZ_WALK_SHRINK_SECONDS bounds the shrinking of each failure.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]] || [ "$1" -le 0 ]; then
    echo "usage: scripts/soak.sh MINUTES [tree]" >&2
    exit 2
fi
minutes="$1"
tree="${2:-build}"
test_program="$tree/tests/test_zoom_lifecycle"

if [ ! -x "$test_program" ]; then
    echo "no $test_program: configure and build the tree first" >&2
    exit 2
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export KZ_WALK_SOAK_SECONDS=$((minutes * 60))

xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    "$test_program" --gtest_filter=LifeCycleWalk.FreshSeeds --gtest_color=no
