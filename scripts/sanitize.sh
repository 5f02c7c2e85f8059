#!/usr/bin/env bash
# Builds the application and the tests with the address and undefined-behaviour sanitizers in their
# own tree (build-sanitize/, or the folder given as the first argument) and runs the whole suite there.
# Any report of either sanitizer fails the test that caused it. The build is a full one: it runs at low
# priority under a load limit, so that it shares the machine.
#
#   scripts/sanitize.sh [tree] [ctest arguments...]
#
# Arguments after the tree go to ctest (say -R 'Drag' to run again only the tests that failed).
# KZ_SAN_JOBS sets the number of build jobs and of tests run at once (4 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-build-sanitize}"
shift || true
jobs="${KZ_SAN_JOBS:-4}"

cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_SANITIZE=ON
nice cmake --build "$tree" -j"$jobs" -- -l 10

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

nice xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$tree" -j"$jobs" --output-on-failure --timeout 600 "$@"
