#!/usr/bin/env python3
"""Prints the table of benchmark figures from the results folder of scripts/bench.sh: figure, value,
unit, the ratio to its peer in the same run where it has one, and the target where there is one."""
import json
import pathlib
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
FAMILIES = {"g3n": "G3n", "ms50g": "MS-50G", "b1on": "B1on"}


def scaled(seconds):
    """A time in seconds as (value, unit) in the unit that reads best."""
    for unit in ("s", "ms", "us"):
        if seconds >= UNITS[unit]:
            return seconds / UNITS[unit], unit
    return seconds / UNITS["ns"], "ns"


def short_name(name):
    """The benchmark's name without the run options Google Benchmark appends (min_time:2.000, real_time)."""
    return "/".join(p for p in name.split("/") if ":" not in p and p != "real_time")


def load_benchmarks(folder):
    found = {}
    for path in sorted(folder.glob("bench_*.json")):
        for b in json.loads(path.read_text())["benchmarks"]:
            if b.get("error_occurred"):
                found[short_name(b["name"])] = {"error": b.get("error_message", "failed")}
                continue
            b["seconds"] = b["real_time"] * UNITS[b["time_unit"]]
            found[short_name(b["name"])] = b
    return found


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench-results")
    benches = load_benchmarks(folder)
    rows = []  # (figure, value, unit, ratio, target, met)

    def add(figure, seconds, ratio="", target=None):
        value, unit = scaled(seconds)
        met = "" if target is None else ("yes" if seconds <= target[0] else "NO")
        rows.append((figure, f"{value:.3f}", unit, ratio, "" if target is None else target[1], met))

    def failed(figure, bench):
        rows.append((figure, "-", "", "", "", bench["error"] if bench else "missing"))

    for key, family in FAMILIES.items():
        program = benches.get(f"BM_CellLoad_Program/{key}")
        bare = benches.get(f"BM_CellLoad_BarePorts/{key}")
        if not program or "error" in program or not bare or "error" in bare:
            failed(f"cell load {family}, program per cell", program or bare)
            continue
        cells = int(program["cells"])
        ratio = program["per_cell"] / bare["per_cell"]
        # Every send is followed by a fixed 5 ms pause that pedals need, so the program's own share of a
        # cell's time is what is left once those pauses are taken away: the target applies to that.
        add(f"cell load {family} ({cells} cells), program per cell", program["per_cell"], f"{ratio:.1f} x bare")
        pauses = program.get("sends", 0) * program.get("send_pause_ms", 0) * 1e-3 / cells
        add(f"cell load {family}, program per cell less its send pauses", program["per_cell"] - pauses,
            f"{(program['per_cell'] - pauses) / bare['per_cell']:.1f} x bare", (1e-3, "<= 1 ms"))
        add(f"cell load {family}, bare ports per cell", bare["per_cell"])
        add(f"cell load {family}, whole load", program["seconds"])

    for name, figure in (("BM_Codec_G3nPtcf5Effects", "codec G3n PTCF, 5 effects: decode + encode"),
                         ("BM_Codec_Classic/ms50g", "codec MS-50G: decode + encode"),
                         ("BM_Codec_Classic/g1on", "codec G1on: decode + encode")):
        b = benches.get(name)
        if not b or "error" in b:
            failed(figure, b)
        else:
            add(figure, b["seconds"], "", (10e-6, "<= 10 us"))

    b = benches.get("BM_BackupFile_WriteAndParse100Cells")
    if not b or "error" in b:
        failed("backup file, 100 cells: write + parse", b)
    else:
        add("backup file, 100 cells: write + parse", b["seconds"])

    for name, b in benches.items():
        if name.startswith("BM_Catalogue_Read/"):
            add(f"catalogue {name.split('/')[1]}: unpack + parse", b["seconds"]) if "error" not in b else failed(name, b)
    for name, b in benches.items():
        if name.startswith("BM_EffectFactory/"):
            if "error" in b:
                failed(f"effect factory {name.split('/')[1]}", b)
            else:
                add(f"effect factory {name.split('/')[1]} ({int(b['effects'])} effects)", b["seconds"])

    app = {}
    app_file = folder / "app.jsonl"
    if app_file.exists():
        for line in app_file.read_text().splitlines():
            if line.strip().startswith("{"):
                f = json.loads(line)
                app[(f["group"], f["name"])] = f
    groups = list(dict.fromkeys(g for g, _ in app))
    targets = {"first painted window": (1000, "<= 1000 ms"), "idle CPU": (1.0, "<= 1 %"),
               "resident memory 5 s later": (150, "<= 150 MB")}
    for group in groups:
        for (g, name), f in app.items():
            if g != group:
                continue
            ratio = ""
            if group != groups[0] and (groups[0], name) in app and app[(groups[0], name)]["value"] > 0:
                ratio = f"{f['value'] / app[(groups[0], name)]['value']:.2f} x {groups[0]}"
            target = targets.get(name)
            met = "" if target is None else ("yes" if f["value"] <= target[0] else "NO")
            rows.append((f"{group}: {name}", f"{f['value']:.2f}", f["unit"], ratio, target[1] if target else "", met))

    header = ("figure", "value", "unit", "ratio", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(widths[i]) if i != 1 else str(c).rjust(widths[i]) for i, c in enumerate(r))
    print(line(header))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r).rstrip())


if __name__ == "__main__":
    main()
