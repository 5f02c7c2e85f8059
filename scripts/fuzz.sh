#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer and the address and undefined-behaviour sanitizers
# (into build-fuzz/), makes their starting inputs from the emulator, then runs every target in parallel,
# one per core, until it has run 1,000,000 inputs or for the given seconds (default 600), whichever comes
# first. Prints each target's figures; exits non-zero when a target found a fault (its log and the input
# that shows it stay in build-fuzz/fuzz-runs/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
runs="${KZ_FUZZ_RUNS:-1000000}"
jobs="${KZ_FUZZ_JOBS:-$(nproc)}"

packages=(clang libclang-rt-14-dev libpugixml-dev ninja-build cmake juce-modules-source libgtest-dev libgmock-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz --target kz_fuzz_all -j"${KZ_FUZZ_BUILD_JOBS:-$(nproc)}"

out="build-fuzz/fuzz-runs"
rm -rf "$out/seeds" "$out/logs"
mkdir -p "$out/seeds" "$out/logs" "$out/corpus" "$out/faults"
build-fuzz/fuzz/kz_make_seeds "$out/seeds"

# KZ_FUZZ_TARGETS="a b" runs only those targets.
targets="${KZ_FUZZ_TARGETS:-$(sed -n 's/^set(kz_fuzz_targets \(.*\))$/\1/p' fuzz/CMakeLists.txt)}"

export out seconds runs
run_one() {
    local t="$1"
    mkdir -p "$out/corpus/$t" "$out/seeds/$t" "$out/faults/$t"
    local start=$SECONDS
    set +e
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/fuzz/fuzz_$t" -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/faults/$t/" "$out/corpus/$t" "$out/seeds/$t" \
        >"$out/logs/$t.log" 2>&1
    local rc=$?
    set -e
    local execs
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -1)
    echo "$t $rc ${execs:-0} $((SECONDS - start))" >"$out/logs/$t.result"
}
export -f run_one

printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {}'

status=0
printf '%-15s %12s %8s  %s\n' target executions seconds result
for t in $targets; do
    read -r name rc execs took <"$out/logs/$t.result"
    result="clean"
    if [ "$rc" -ne 0 ]; then
        result="FAULT (see $out/logs/$t.log)"
        status=1
    fi
    printf '%-15s %12s %8s  %s\n' "$name" "$execs" "$took" "$result"
done
exit $status
