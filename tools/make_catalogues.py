#!/usr/bin/env python3
"""Generates the shipped effect catalogues from the effect fact tables.

    tools/make_catalogues.py [--data DIR] [--out DIR]

Reads the fact tables in ../shared/data/ beside the repository (see the README there) and writes
resources/catalogues/effects-1on.xml, effects-ms.xml and effects-zxn.xml in the effect
description format. Everything the tables do not state (parameter kinds, display offsets,
tempo kinds, value names, the rhythm and looper parameters, the effects that are always on) is
chosen in the section "Authored choices" below, so that the choices stay in one readable place.

Only what a table states becomes an effect: an effect is offered to a model only when a table
says the model carries it. Python 3 standard library only.
"""

import argparse
import csv
import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape, quoteattr

ROOT = Path(__file__).resolve().parent.parent

# ---------------------------------------------------------------------------------------------
# Authored choices
# ---------------------------------------------------------------------------------------------

# Named values of two-valued parameters, by parameter name (upper case). Any other 0-1 parameter
# is an OFF/ON switch.
SWITCH_TEXTS = {
    "ATTCK": ("Slow", "Fast"),
}

# The tempo kinds the numeric editor knows, with the number of note values each puts at the top of
# a parameter's range.
TEMPO_KINDS = [(2, 10), (4, 11), (8, 15), (81, 16), (12, 19), (16, 23), (20, 28)]

# Parameters whose name starts like this are times or speeds: they count from 1 when their range
# is a round number, and carry note values at the top when the rest of their range is round.
TIME_NAME = re.compile(r"^(time|rate|speed|pred|decay)", re.IGNORECASE)
TEMPO_NAME = re.compile(r"^(time|rate|speed)", re.IGNORECASE)

# Equaliser bands with 25 raw values show -12 ... +12 dB.
EQ_NAME = re.compile(r"(hz|bass|mid|trebl|lo\b|hi\b|low|high)", re.IGNORECASE)

# Rhythm unit: the pattern is parameter 0 and the volume parameter 3; the two between are not
# shown. 68 patterns, volume 0-100.
RHYTHM_PARAMS = [
    dict(name="Pattern", type=1, max=67, default=0, disp=1),
    dict(name="Reserved1", type=1, max=0, default=0, invisible=True),
    dict(name="Reserved2", type=1, max=0, default=0, invisible=True),
    dict(name="Volume", type=1, max=100, default=80),
]

RHYTHM_ID = 0x1E000010
# Effects marked always on: the pedal's rhythm function starts and stops the rhythm, not an on/off
# switch of the effect, so the editor shows the rhythm's own switch in place of the ordinary one.
ALWAYS_ON_IDS = {RHYTHM_ID}
LOOPER_IDS = {0x1F000010, 0x1F000020, 0x1F000030, 0x1F000040}

# ---------------------------------------------------------------------------------------------
# Families
# ---------------------------------------------------------------------------------------------

ZXN_MODELS = ["G5n", "G3Xn", "G3n", "B3n", "G1 Four", "G1X Four", "B1 Four", "B1X Four"]
ZXN_GROUPS = [(0, "Bypass"), (1, "Dynamics"), (2, "Filter"), (3, "Overdrive / Distortion"),
              (4, "Amp simulator"), (5, "Cabinet"), (6, "Modulation"), (7, "Sfx"), (8, "Delay"),
              (9, "Reverb"), (11, "Pedal"), (20, "Rhythm and Looper")]
ZXN_GROUP_BY_NAME = {"BYPASS": 0, "DYNAMICS": 1, "FILTER": 2, "DRIVE": 3, "AMP": 4, "CABINET": 5,
                     "MODULATION": 6, "SFX": 7, "DELAY": 8, "REVERB": 9, "PEDAL": 11, "RHYTHM": 20,
                     "LOOPER": 20}

MS_MODELS = ["MS-50G", "MS-60B", "MS-70CDR"]
MS_LEVELS = {"MS-50G": 0x3, "MS-60B": 0x20, "MS-70CDR": 0x200}
CLASSIC_GROUPS_1ON = [(0, "Bypass"), (1, "Dynamics / Filter"), (2, "Overdrive / Distortion"),
                      (3, "Amp simulators"), (4, "Modulation / Sfx"), (7, "Delay / Reverb"), (9, "Pedal")]
CLASSIC_GROUPS_MS = [(0, "Bypass"), (1, "Dynamics / Filter"), (2, "Overdrive / Distortion"),
                     (3, "Amp simulator"), (4, "Modulation / Sfx"), (7, "Delay / Reverb"), (9, "Pedal")]
MS_GROUP_BY_CATEGORY = {"DYN": 1, "FLT": 1, "DRV": 2, "DRV-B": 2, "PRE-B": 2, "AMP-G": 3, "AMP-B": 3,
                        "MOD": 4, "SFX": 4, "DLY": 7, "REV": 7, "PDL": 9}
# Module group numbers (the top byte of a module id) of the classic families.
CLASSIC_GROUP_BY_MODULE_GROUP = {1: 1, 2: 1, 3: 2, 4: 3, 5: 3, 6: 4, 7: 4, 8: 7, 9: 7, 11: 9, 12: 2, 13: 2,
                                 0x14: 2}

ONE_ON_MODELS = ["G1on", "G1Xon", "B1on", "B1Xon"]

# Bit widths of parameters 1 to 9 in a classic patch slot.
MS_PARAM_BITS = [12, 11, 11, 8, 8, 8, 8, 9, 8]
ONE_ON_PARAM_BITS = [12, 11, 10, 8, 8, 8, 8, 8, 7]


def read_table(path):
    with open(path, encoding="utf-8") as f:
        lines = [line for line in f if not line.startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t", quoting=csv.QUOTE_NONE))


def read_table_columns(path, columns):
    """A table without a header line: rows of the given columns."""
    with open(path, encoding="utf-8") as f:
        lines = [line for line in f if not line.startswith("#") and line.strip()]
    return list(csv.DictReader(lines, fieldnames=columns, delimiter="\t", quoting=csv.QUOTE_NONE))


def parse_params(text):
    """'name:0-max(default)' entries separated by ';', flags '*' and '^' after the default."""
    params = []
    if not text:
        return params
    for entry in text.split(";"):
        name, _, value_range = entry.rpartition(":")
        match = re.fullmatch(r"(\d+)-(\d+)\((\d+)\)([*^]*)", value_range.strip())
        if match is None:
            raise ValueError("unreadable parameter: " + entry)
        name = name.replace("\\u001f", "").strip()
        params.append(dict(name=name, max=int(match.group(2)), default=int(match.group(3)),
                           pedal="^" in match.group(4), second_page="*" in match.group(4)))
    return params


def tempo_for(maximum):
    """(tempo kind, display offset) when the top of the range holds note values, else None."""
    count = maximum + 1
    for remainder, offset in ((0, 1), (1, 0)):
        for kind, notes in TEMPO_KINDS:
            base = count - notes
            if base >= 50 and base % 50 == remainder:
                return kind, offset
    return None


def shape_param(p):
    """Adds the kind, display offset and tempo a player expects to a parameter from a table."""
    name, maximum = p["name"], p["max"]
    shaped = dict(p)
    shaped.setdefault("type", 1)
    if maximum == 1:
        texts = SWITCH_TEXTS.get(name.upper())
        shaped["type"] = 3
        shaped["enums"] = list(enumerate(texts or ("OFF", "ON")))
        shaped["off_on"] = texts is None
        return shaped
    if TEMPO_NAME.match(name):
        tempo = tempo_for(maximum)
        if tempo is not None:
            shaped["tempo"], shaped["disp"] = tempo
            return shaped
    if TIME_NAME.match(name) and maximum >= 9 and (maximum + 1) % 10 == 0:
        shaped["disp"] = 1
    elif maximum == 24 and EQ_NAME.search(name):
        shaped["disp"] = -12
    return shaped


def format_param(p):
    attrs = [("name", p["name"]), ("type", p.get("type", 1)), ("max", p["max"]), ("def", p["default"])]
    if p.get("disp"):
        attrs.append(("disp", p["disp"]))
    if p.get("tempo"):
        attrs.append(("tempo", p["tempo"]))
    if p.get("off_on"):
        attrs.append(("off_on", 1))
    if p.get("pedal"):
        attrs.append(("p", 1))
    if p.get("second_page"):
        attrs.append(("black_back", 1))
    if p.get("invisible"):
        attrs.append(("invisible", 1))
    head = "<param " + " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in attrs)
    enums = p.get("enums")
    if not enums:
        return [head + "/>"]
    lines = [head + ">"]
    for value, text in enums:
        lines.append("  <enum val=\"%d\" disp=%s/>" % (value, quoteattr(text)))
    lines.append("</param>")
    return lines


def format_effect(e):
    attrs = [("id", "0x%08x" % e["id"]), ("name", e["name"]), ("ver", "0x%08x" % e["ver"])]
    if e.get("hidden"):
        attrs.append(("vis", 0))
    if e.get("always_on"):
        attrs.append(("always_on", 1))
    if e.get("dsp"):
        attrs.append(("dsp", e["dsp"]))
    if e.get("slots", 1) != 1:
        attrs.append(("slots", e["slots"]))
    if e.get("file_name"):
        attrs.append(("file_name", e["file_name"]))
        attrs.append(("file_ver", e["file_ver"]))
    head = "<effect " + " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in attrs)
    params = e.get("params", [])
    if not params:
        return [head + "/>"]
    lines = [head + ">"]
    for p in params:
        lines += ["  " + line for line in format_param(p)]
    lines.append("</effect>")
    return lines


def write_catalogue(path, comment_lines, groups, effects_by_group):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<!--"]
    out += ["  " + escape(line) for line in comment_lines]
    out += ["-->", "<effects>"]
    for group_id, group_name in groups:
        out.append('  <group id="%d" name=%s>' % (group_id, quoteattr(group_name)))
        for effect in effects_by_group.get(group_id, []):
            out += ["    " + line for line in format_effect(effect)]
        out.append("  </group>")
    out.append("</effects>")
    path.write_text("\n".join(out) + "\n", encoding="utf-8")


def add_effect(effects_by_group, group_id, effect):
    """Adds an effect, or the model digits of an identical one (same id, name and parameters)."""
    for held in effects_by_group.setdefault(group_id, []):
        if held["id"] == effect["id"] and held["name"] == effect["name"] and held["params"] == effect["params"]:
            held["ver"] |= effect["ver"]
            return
    effects_by_group[group_id].append(effect)


def digit(models, model, level=1):
    return level << (4 * models.index(model))


# ---------------------------------------------------------------------------------------------
# ZxN
# ---------------------------------------------------------------------------------------------

def make_zxn(data, out, notes):
    by_group = {}
    every_model = sum(digit(ZXN_MODELS, m) for m in ZXN_MODELS)
    modules = {int(r["id_hex"], 16): r for r in read_table(data / "zxn-issue58.tsv") if r["row_status"] == "complete"}
    # Every module wider than one slot; all others take one slot.
    widths = {int(r["id_hex"], 16): int(r["slots"]) for r in read_table_columns(
        data / "zxn-slots.tsv", ["id_hex", "effect", "slots", "sources"])}

    # (table, the models it describes). A GCE-3 emulating the G3Xn and G5n lists exactly the G3n 2.20
    # effects, so the G3n table serves all three.
    sources = [("zxn-g3n.tsv", ["G3n", "G3Xn", "G5n"]), ("zxn-b3n.tsv", ["B3n"]), ("zxn-g1four.tsv", ["G1 Four"]),
               ("zxn-g1xfour.tsv", ["G1X Four"]), ("zxn-b1xfour.tsv", ["B1X Four"])]
    for file_name, models in sources:
        ver = sum(digit(ZXN_MODELS, m) for m in models)
        for row in read_table(data / file_name):
            effect_id = int(row["id_hex"], 16)
            group = row["group"]
            group_id = int(group) if group.isdigit() else ZXN_GROUP_BY_NAME[group]
            if group_id == 10:
                group_id = 11
            effect = dict(id=effect_id, name=row["effect"], ver=ver, params=[])
            if effect_id == 0:
                effect["ver"] = every_model
            elif effect_id == RHYTHM_ID:
                effect["params"] = [shape_param(p) for p in RHYTHM_PARAMS]
            elif effect_id in LOOPER_IDS:
                pass  # the table's looper parameters carry no meaning
            else:
                effect["params"] = [shape_param(p) for p in parse_params(row["params"])]
            if effect_id in ALWAYS_ON_IDS:
                effect["always_on"] = True
            if row["effect"] == "Output VP":
                # A placeholder of the pedal's output volume, not an effect to offer.
                effect["hidden"] = True
                for p in effect["params"]:
                    p["invisible"] = True
            if widths.get(effect_id, 1) != 1:
                effect["slots"] = widths[effect_id]
            module = modules.get(effect_id)
            if module is not None:
                effect["file_name"], effect["file_ver"] = module["file"], module["version"]
            add_effect(by_group, group_id, effect)

    listed = {e["id"] for g in by_group.values() for e in g}
    unused = sorted(i for i in modules if i not in listed)
    notes.append("ZxN: %d module ids of zxn-issue58.tsv name no model and are left out" % len(unused))
    missing_widths = sorted(i for i in widths if i not in listed)
    notes.append("ZxN: %d wide module ids of zxn-slots.tsv name no model and are left out" % len(missing_widths))

    comment = [
        "Effect catalogue of the ZxN family, generated by tools/make_catalogues.py from the effect",
        "fact tables. Do not edit by hand.",
        "Availability digits of \"ver\", lowest first: " + ", ".join(ZXN_MODELS) + ".",
        "Known effects: G3n (firmware 2.20), also for the G3Xn and G5n; B3n; G1 Four; G1X Four",
        "(firmware 2.00); B1X Four (firmware 2.00). The tables hold no catalogue of the B1 Four.",
        "Effect widths (\"slots\") from the table of modules wider than one slot.",
    ]
    write_catalogue(out / "effects-zxn.xml", comment, ZXN_GROUPS, by_group)
    return by_group


# ---------------------------------------------------------------------------------------------
# Classic families: effect ids as a patch slot holds them
# ---------------------------------------------------------------------------------------------

def slot_id(code, fxid):
    """The catalogue id of a classic effect: the 5- or 6-bit group code in bits 1-6 (and bit 28),
    module number bits 0-5 in bits 17-22, bit 6 in bit 30 and bits 7-9 in bits 8-10."""
    if fxid > 0x3FF:
        raise ValueError("module number out of range: 0x%x" % fxid)
    return code | ((fxid & 0x3F) << 17) | (((fxid >> 6) & 1) << 30) | (((fxid >> 7) & 7) << 8)


def id_from_slot_bytes(data):
    """The id bits of an unpacked 1on slot, read from its first four bytes."""
    bit = lambda offset: (data[offset // 8] >> (offset % 8)) & 1
    value = 0
    for offset in range(1, 7):
        value |= bit(offset) << (16 + offset)
    value |= bit(7) << 30
    for offset in range(8, 11):
        value |= bit(offset) << offset
    value |= bit(21) << 5 | bit(22) << 6 | bit(23) << 28
    for offset in range(24, 29):
        value |= bit(offset) << (offset - 24)
    return value


def classic_group(code):
    """The catalogue group of a 1on patch id's group code: bits 6 and 28 mark the bass drives and
    preamps, bit 5 the bass amps; the rest is the module group number shifted left by one."""
    if code & 0x10000040:
        return 2
    if code & 0x20:
        return 3
    return CLASSIC_GROUP_BY_MODULE_GROUP.get((code >> 1) & 0xF, 0)


def check_classic_params(name, params, widths, notes):
    if len(params) > len(widths):
        notes.append("%s: %d parameters, a patch slot holds %d: left out" % (name, len(params), len(widths)))
        return False
    for p, bits in zip(params, widths):
        if p["max"] >= (1 << bits):
            notes.append("%s: parameter %s exceeds %d bits: left out" % (name, p["name"], bits))
            return False
    return True


def make_ms(data, out, notes):
    by_group = {0: [dict(id=0, name="Bypass", ver=sum(MS_LEVELS.values()), params=[])]}
    issue = {int(r["id_hex"], 16): r for r in read_table(data / "ms-issue30.tsv") if r["row_status"] == "complete"}
    table = read_table(data / "ms.tsv")
    params_by_name = {r["effect"]: r["params"] for r in table if r["params"]}
    rows = {int(r["id_hex"], 16): r for r in table}

    # The aggregated module table supersedes the derived rows for the ids it holds; a derived row
    # whose name it lists under another id is that module under its listed id.
    listed_names = {r["name"] for r in issue.values()}
    for module_id, row in list(rows.items()):
        if module_id not in issue and row["effect"] in listed_names:
            notes.append("MS: %s listed as 0x%08x, not 0x%08x" % (
                row["effect"], next(i for i, r in issue.items() if r["name"] == row["effect"]), module_id))
            del rows[module_id]

    # Every module the MS-70CDR's firmware holds: it adds the MS-70CDR to the models of a module the
    # other tables list, parameters where they have none, and the modules they lack.
    ms70 = {int(r["id_hex"], 16): r for r in read_table(data / "ms70cdr.tsv")}
    for module_id, row in ms70.items():
        if module_id not in rows and module_id not in issue and row["effect"] in listed_names:
            notes.append("MS-70CDR: %s listed as 0x%08x, not 0x%08x" % (
                row["effect"], next(i for i, r in issue.items() if r["name"] == row["effect"]), module_id))
            continue
        if module_id not in rows and module_id not in issue:
            rows[module_id] = dict(effect=row["effect"], category=row["category"], flst="", dsp_percent="",
                                   params=row["params"])

    merged = []
    for module_id in sorted(set(rows) | set(issue)):
        row, listed = rows.get(module_id), issue.get(module_id)
        name = listed["name"] if listed else row["effect"]
        category = listed["cat"] if listed else row["category"]
        flst = listed["flst"] if listed else row["flst"]
        dsp = (listed["dsp_usage"] if listed else row["dsp_percent"]).rstrip("%")
        params = (row["params"] if row and row["params"] else params_by_name.get(name, ""))
        if not params and module_id in ms70:
            params = ms70[module_id]["params"]
        if flst == "*":
            models = MS_MODELS
        elif flst:
            models = [{"G": "MS-50G", "B": "MS-60B", "CDR": "MS-70CDR"}[f] for f in flst.split(",")]
        else:
            models = ["MS-70CDR"]  # rows taken from the MS-70CDR's own effect files only
        if module_id in ms70 and "MS-70CDR" not in models:
            models = models + ["MS-70CDR"]
        merged.append((module_id, name, category, models, dsp, params))

    for module_id, name, category, models, dsp, params_text in merged:
        group_number, number = module_id >> 24, module_id & 0xFFFFFF
        # Bit 20 of a module id is bit 4 of the group code in the patch.
        code = (group_number << 1) | (((number >> 20) & 1) << 5)
        if number & ~0x1003FF:
            notes.append("MS: %s (0x%08x) does not fit a patch slot: left out" % (name, module_id))
            continue
        params = [shape_param(p) for p in parse_params(params_text)]
        if not check_classic_params("MS " + name, params, MS_PARAM_BITS, notes):
            continue
        group_id = MS_GROUP_BY_CATEGORY.get(category) or CLASSIC_GROUP_BY_MODULE_GROUP[group_number]
        effect = dict(id=slot_id(code, number & 0x3FF), name=name, params=params,
                      ver=sum(MS_LEVELS[m] for m in models), dsp=dsp)
        if not params:
            notes.append("MS: %s has no parameter data" % name)
        add_effect(by_group, group_id, effect)

    comment = [
        "Effect catalogue of the MS family, generated by tools/make_catalogues.py from the effect",
        "fact tables. Do not edit by hand.",
        "Availability digits of \"ver\", lowest first: MS-50G (3), MS-60B (2), MS-70CDR (2).",
        "Partial: only the effects the tables hold; ids are the values a patch slot holds. The",
        "MS-70CDR (firmware 2.10) has every module its firmware holds; the MS-50G and MS-60B only",
        "the modules the aggregated tables list.",
    ]
    write_catalogue(out / "effects-ms.xml", comment, CLASSIC_GROUPS_MS, by_group)
    return by_group


def make_1on(data, out, notes):
    b1on = digit(ONE_ON_MODELS, "B1on")
    every_model = sum(digit(ONE_ON_MODELS, m) for m in ONE_ON_MODELS)
    by_group = {}
    rows = read_table(data / "1on.tsv")

    # The group code a patch holds for a module group, where every observed patch agrees.
    observed = {}
    for row in rows:
        if row["fxid"] and row["patch_bytes"]:
            fxid = int(row["fxid"], 16)
            code = id_from_slot_bytes(bytes.fromhex(row["patch_bytes"])) & ~slot_id(0, fxid)
            observed.setdefault(int(row["gid"], 16), set()).add(code)
    codes = {group: c.pop() for group, c in observed.items() if len(c) == 1}

    seen = set()
    for row in rows:
        if row["patch_bytes"]:
            effect_id = id_from_slot_bytes(bytes.fromhex(row["patch_bytes"]))
        elif row["fxid"] and int(row["gid"], 16) in codes:
            effect_id = slot_id(codes[int(row["gid"], 16)], int(row["fxid"], 16))
        else:
            notes.append("1on: %s has no known patch id: left out" % row["effect"])
            continue
        if effect_id in seen:
            notes.append("1on: %s repeats id 0x%08x: left out" % (row["effect"], effect_id))
            continue
        seen.add(effect_id)
        name = "Bypass" if effect_id == 0 else row["effect"]
        params = [shape_param(p) for p in parse_params(row["params"])]
        if not check_classic_params("1on " + name, params, ONE_ON_PARAM_BITS, notes):
            continue
        group_id = 0 if effect_id == 0 else classic_group(effect_id & 0x1000007E)
        effect = dict(id=effect_id, name=name, params=params, ver=every_model if effect_id == 0 else b1on)
        add_effect(by_group, group_id, effect)

    comment = [
        "Effect catalogue of the 1on family, generated by tools/make_catalogues.py from the effect",
        "fact tables. Do not edit by hand.",
        "Availability digits of \"ver\", from the highest used digit down: B1Xon, B1on, G1Xon, G1on.",
        "Partial: only the B1on (firmware 1.30) effects the tables hold; ids are the values a patch",
        "slot holds. The tables hold no catalogue of the G1on, G1Xon and B1Xon.",
    ]
    write_catalogue(out / "effects-1on.xml", comment, CLASSIC_GROUPS_1ON, by_group)
    return by_group


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", type=Path, default=ROOT.parent / "shared" / "data")
    parser.add_argument("--out", type=Path, default=ROOT / "resources" / "catalogues")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    notes = []
    for label, make in (("ZxN", make_zxn), ("MS", make_ms), ("1on", make_1on)):
        groups = make(args.data, args.out, notes)
        count = sum(len(effects) for effects in groups.values())
        print("%s: %d effects in %d groups" % (label, count, len(groups)))
    for note in notes:
        print("  " + note, file=sys.stderr)


if __name__ == "__main__":
    main()
