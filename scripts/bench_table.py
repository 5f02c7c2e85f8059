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


SEND_PAUSE_MS = 5  # the pause after every message the program writes to a pedal

# The open of a pedal as phases, each from the end of the one before: the step of the program's timeline that
# ends it, what the Parts make it wait for besides the pause after each send (their timers and waits, in ms),
# and how much of its own time it may add to those waits.
PHASES = (
    ("pedal found by the port scan", "pedal found",
     (("welcome view's look", 500), ("scan period", 1000), ("port check's close", 30)), 100),
    ("identity and information queries", "information read", (), 30),
    ("effect factory", "effect factory built", (), 30),
    ("cell load", "cells read", (), None),  # 1 ms of its own per cell, as the cell load benchmark allows
    ("load reported", "pedal current", (), 20),
    ("editor view shown", "editor view shown", (("view slide", 300),), 150),
)
# The phases that "pedal open and loaded" (the pedal current) spans.
OPEN_PHASES = 5


def startup_phases(group, app):
    """The rows of the open's phases of a probe group that has a timeline, and the sum of what the Parts
    prescribe up to the pedal being open (kept in app as "open prescribed")."""
    first = app.get((group, "first painted window"))
    if first is None or not any(name.startswith("step ") for g, name in app if g == group):
        return []
    cells = app.get((group, "cells"), {}).get("value", 150)
    rows = []
    previous_ms, previous_sends = first["value"], 0
    open_prescribed = 0.0
    for index, (title, step, waits, own_ms) in enumerate(PHASES):
        f = app.get((group, f"step {step}"))
        if f is None:
            rows.append((f"{group}: {title}", "-", "", "", "", "missing", ""))
            continue
        took = f["value"] - previous_ms
        sends = f["sends"] - previous_sends
        prescribed = sum(ms for _, ms in waits) + sends * SEND_PAUSE_MS
        parts = [f"{name} {ms} ms" for name, ms in waits] + [f"{sends} sends x {SEND_PAUSE_MS} ms"]
        own = own_ms if own_ms is not None else cells * 1.0
        target = prescribed + own
        if index < OPEN_PHASES:
            open_prescribed += prescribed
        rows.append((f"{group}: {title}", f"{took:.2f}", "ms", "", f"<= {target:.0f} ms (+{own:.0f})",
                     "yes" if took <= target else "NO", f"{prescribed:.0f} ms: " + ", ".join(parts)))
        previous_ms, previous_sends = f["value"], f["sends"]
    app[(group, "open prescribed")] = {"value": open_prescribed, "unit": "ms"}
    return rows


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench-results")
    benches = load_benchmarks(folder)
    rows = []  # (figure, value, unit, ratio, target, met, prescribed)

    def add(figure, seconds, ratio="", target=None):
        value, unit = scaled(seconds)
        met = "" if target is None else ("yes" if seconds <= target[0] else "NO")
        rows.append((figure, f"{value:.3f}", unit, ratio, "" if target is None else target[1], met, ""))

    def failed(figure, bench):
        rows.append((figure, "-", "", "", "", bench["error"] if bench else "missing", ""))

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
                model = name.split('/')[1]
                sends = b.get("sends", 0)
                pauses = sends * b.get("send_pause_ms", 0) * 1e-3
                # The thread that builds the factory does all of its work and only waits for the rest (the pauses
                # after each send, the pedal's answers): its CPU time is the factory's own share, whatever else
                # the machine is doing.
                cpu = b["cpu_time"] * UNITS[b["time_unit"]]
                title = f"effect factory {model} ({int(b['effects'])} effects)"
                add(title, b["seconds"], "wall")
                if pauses > 0:
                    # A ZxN model reads the pedal's effect list: its send pauses are the pedal's, not the factory's.
                    add(f"{title}, less its {sends:.0f} send pauses", b["seconds"] - pauses, "wall", (30e-3, "<= 30 ms"))
                add(f"{title}, own share (CPU of its thread)", cpu, "", (30e-3, "<= 30 ms"))
                if pauses > 0:
                    rows[-1] = rows[-1][:-1] + (f"{pauses * 1e3:.0f} ms: {sends:.0f} sends x "
                                                f"{b.get('send_pause_ms', 0):.0f} ms, and the pedal's answers",)

    app = {}
    app_file = folder / "app.jsonl"
    if app_file.exists():
        for line in app_file.read_text().splitlines():
            if line.strip().startswith("{"):
                f = json.loads(line)
                app[(f["group"], f["name"])] = f
    groups = list(dict.fromkeys(g for g, _ in app))

    for group in groups:
        rows.extend(startup_phases(group, app))
    app = {k: f for k, f in app.items() if not k[1].startswith("step ")}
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
            prescribed = ""
            if name == "pedal open and loaded" and (group, "open prescribed") in app:
                prescribed = f"{app[(group, 'open prescribed')]['value']:.0f} ms in all"
                target = (app[(group, "open prescribed")]["value"] + 300, f"<= {prescribed[:-7]} + 300 ms")
                met = "yes" if f["value"] <= target[0] else "NO"
            if name == "open prescribed":
                continue
            rows.append((f"{group}: {name}", f"{f['value']:.2f}", f["unit"], ratio, target[1] if target else "", met,
                         prescribed))

    header = ("figure", "value", "unit", "ratio", "target", "met", "prescribed by the Parts")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = lambda r: "  ".join(str(c).ljust(widths[i]) if i != 1 else str(c).rjust(widths[i]) for i, c in enumerate(r))
    print(line(header))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r).rstrip())


if __name__ == "__main__":
    main()
