#!/usr/bin/env bash
# Builds the application and the tests with the address and undefined-behaviour sanitizers in their
# own tree (build-sanitize/, or the folder given as the first argument) and runs the whole suite there.
# Any report of either sanitizer fails the test that caused it. The build is a full one: it runs with
# four jobs under a load limit, at low priority, so that it shares the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-build-sanitize}"

cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_SANITIZE=ON
nice cmake --build "$tree" -j4 -- -l 10

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

nice xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir "$tree" -j4 --output-on-failure --timeout 600
