#!/usr/bin/env bash
# Builds the benchmarks of bench/ in Release (into build-bench/), runs them and prints a table of the
# figures with their ratios and targets. Not part of the test command. Takes a few minutes: the idle
# figures alone watch the program for 20 s with no pedal and 20 s with one emulated pedal open.
#
#   scripts/bench.sh           everything
#   scripts/bench.sh startup   only the start of the program with one emulated pedal, phase by phase
set -euo pipefail
cd "$(dirname "$0")/.."
part="${1:-all}"

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKZ_BUILD_TESTS=ON -DKZ_BUILD_BENCH=ON >/dev/null
nice cmake --build build-bench -j4 --target bench_cells bench_codecs bench_catalogues kz_app_probe -- -l 10

results=build-bench/bench-results
rm -rf "$results"
mkdir -p "$results"

probe() {
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build-bench/bench/kz_app_probe "$@" >>"$results/app.jsonl"
}

if [ "$part" = startup ]; then
    echo "running the program with one emulated pedal open" >&2
    probe --program build-bench/bin/KestrumZoomEmulated --label "one pedal (G3n)" --ready-file --timeline \
        --idle-seconds 1 --settings bench/returning-user.cfg --env KZ_EMULATED_PEDALS=zg3n --env KZ_EMULATED_OPEN=first
    python3 scripts/bench_table.py "$results"
    exit 0
fi

for bench in bench_codecs bench_catalogues bench_cells; do
    echo "running $bench" >&2
    "build-bench/bench/$bench" --benchmark_out="$results/$bench.json" --benchmark_out_format=json >/dev/null
done

echo "running the program with no pedal" >&2
probe --program build-bench/bin/KestrumZoom --label "no pedal"
echo "running the program with one emulated pedal open (a returning user: no quick start, no backup reminder)" >&2
probe --program build-bench/bin/KestrumZoomEmulated --label "one pedal (G3n)" --ready-file --timeline \
    --settings bench/returning-user.cfg --env KZ_EMULATED_PEDALS=zg3n --env KZ_EMULATED_OPEN=first

python3 scripts/bench_table.py "$results"
