#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the events table and the codebook that talvex-cli writes.

    events_table_test.py --cli CLI --examples DIR --corpus GEN_CORPUS --guide GUIDE

- The run is the same with and without --events: measures.csv, the log and the exit status,
  byte for byte; the events table is the same for every --jobs.
- The events table gives the table back: for every measure that is a count or a sum of
  items, the count or the sum (in file order, as the measures add up) of the file's rows is
  the table's value, in the very text the table writes.
- --plain-names changes the identifier cells alone.
- The codebook holds to the rules of a Frictionless Table Schema (checked by the small
  validator below): its fields are the heading's columns in order, each cell of the table
  is of its field's type or the missing value, the enumerated values and the primary key
  hold. The guide's list of measures says what the codebook says of each.
- The guide's recipes run as printed: pandas over the events table and the codebook, base R
  over the events table, and R with jsonlite over the codebook (each where it is installed).

Over the example folder, a folder of random responses (bench/gen_corpus.py) and a folder of
small files with labels of every kind (made here); a fresh seed each run, printed;
TALVEX_EVENTS_SEED repeats one.
"""

import argparse
import csv
import io
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

RANDOM_RESPONSES = 60
ODD_FILES = 60

faults = []


def fault(text):
    if len(faults) < 30:
        print("FAULT: " + text)
    faults.append(text)


def run(cli, *arguments):
    result = subprocess.run([cli] + list(arguments), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    return result.returncode, result.stdout, result.stderr


def read_csv(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


# ---- files with labels of every kind

PAUS_LABELS = ["sounding", "silent", "fp", "dm", "", "silent dm", "sounding fp", "noise",
               "Silent", " silent", "dm fp silent"]
ASUN_LABELS = ["e", "e-", "e+", "e-1", "e+2", "e-12", "e+-3", "E-0", "-", "+2", "a-1", "", "e 7",
               "ex"]
DYSF_LABELS = ["SC", "RP", "RF", "ST", "RPST", "RPRP", "", "", "hesitation", "rp", "SCRFST"]
SENT_LABELS = ["S", "s", "", "S2", " S", "x"]


def textgrid(tiers):
    """tiers: (name, items) with items a list of times (a point tier) or of (start, end,
    label)."""
    out = ['File type = "ooTextFile"', 'Object class = "TextGrid"', "", "xmin = 0 ",
           "xmax = 20 ", "tiers? <exists> ", "size = %d " % len(tiers), "item []: "]
    for t, (name, items) in enumerate(tiers):
        point = name == "SYLL"
        out += ["    item [%d]:" % (t + 1),
                '        class = "%s" ' % ("TextTier" if point else "IntervalTier"),
                '        name = "%s" ' % name, "        xmin = 0 ", "        xmax = 20 "]
        if point:
            out.append("        points: size = %d " % len(items))
            for i, time in enumerate(items):
                out += ["        points [%d]:" % (i + 1), "            number = %r " % time,
                        '            mark = "" ']
        else:
            out.append("        intervals: size = %d " % len(items))
            for i, (start, end, label) in enumerate(items):
                out += ["        intervals [%d]:" % (i + 1), "            xmin = %r " % start,
                        "            xmax = %r " % end, '            text = "%s" ' % label]
    return "\n".join(out) + "\n"


def boundaries(rng, count):
    cuts = sorted(round(rng.uniform(0.1, 19.9), rng.choice((1, 2, 3))) for _ in range(count))
    times = [0.0] + sorted(set(cuts)) + [20.0]
    return list(zip(times, times[1:]))


def odd_file(rng):
    """A response whose labels are of every kind, some of them slips; boundaries shared
    between tiers now and then, so that placements and syllables meet the ends."""
    paus = [(a, b, rng.choice(PAUS_LABELS)) for a, b in boundaries(rng, rng.randint(3, 25))]
    asun = [(a, b, rng.choice(ASUN_LABELS)) for a, b in boundaries(rng, rng.randint(1, 8))]
    # Some AS-units end exactly where a pause does.
    asun = [(a, b, "e-2") if rng.random() < 0.1 else (a, b, l) for a, b, l in asun]
    asun.append((0.0, 20.0, "e+1")) if rng.random() < 0.2 else None
    asun = sorted(asun)
    dysf = [(a, b, rng.choice(DYSF_LABELS)) for a, b in boundaries(rng, rng.randint(2, 12))]
    sent = [(a, b, rng.choice(SENT_LABELS)) for a, b in boundaries(rng, rng.randint(1, 5))]
    edges = [t for a, b, _ in paus + dysf for t in (a, b)]
    syll = sorted(rng.choice(edges) if rng.random() < 0.3 else round(rng.uniform(0, 20), 3)
                  for _ in range(rng.randint(0, 40)))
    # Every file keeps one AS-unit with a length, so that it is analysed.
    if not any(l[:1] in ("e", "E") and b > a for a, b, l in asun):
        asun = [(0.0, 20.0, "e")]
    return textgrid([("SYLL", syll), ("PAUS", paus), ("ASUN", asun), ("DYSF", dysf),
                     ("SENT", sent)])


# ---- the events table, summed back

def total_from_zero(values):
    """A sum that stays the integer 0 while nothing is added, as the table writes it."""
    total = None
    for value in values:
        total = (0.0 if total is None else total) + value
    return "0" if total is None else repr(total)


def total_from_zero_point(values):
    total = 0.0
    for value in values:
        total += value
    return repr(total)


def expected_values(rows):
    """Measure number -> the text the table must hold, from one file's events rows."""
    by_tier = {}
    for row in rows:
        by_tier.setdefault(row["tier"], []).append(row)
    syll = by_tier.get("SYLL", [])
    paus = by_tier.get("PAUS", [])
    asun = by_tier.get("ASUN", [])
    dysf = by_tier.get("DYSF", [])
    sent = by_tier.get("SENT", [])

    def duration(row):
        return float(row["duration"])

    def pauses(word, placements=None):
        return [duration(r) for r in paus if word in r["category"].split()
                and (placements is None or r["placement"] in placements)]

    def coded(code):
        return [duration(r) for r in dysf if code in r["codes"].split()]

    def count(rows_, column):
        return sum(1 for r in rows_ if r[column] == "true")

    within, cin, out = ("cin", "in"), ("cin",), ("out",)
    e = {}
    categorised = [r for r in paus if r["category"]]
    if categorised:
        e[1] = repr(float(categorised[-1]["end"]))
    e[2] = total_from_zero(pauses("sounding"))
    e[3] = str(count(syll, "spoken"))
    e[4] = str(count(asun, "as_unit"))
    e[5] = str(count(asun, "error_free"))
    e[6] = str(count(asun, "with_errors"))
    e[8] = str(count(sent, "sentence"))
    e[9] = str(sum(int(r["clauses"]) for r in asun if r["clauses"] != "N/A"))
    for number, word in ((11, "silent"), (13, "fp")):
        e[number] = str(len(pauses(word)))
        e[number + 1] = total_from_zero(pauses(word))
    for first, word in ((15, "silent"), (19, "fp")):
        e[first] = str(len(pauses(word, within)))
        e[first + 1] = total_from_zero_point(pauses(word, within))
        e[first + 2] = str(len(pauses(word, out)))
        e[first + 3] = total_from_zero_point(pauses(word, out))
    codes = {"RP": (33, 37), "RF": (34, 38), "ST": (35, 39), "SC": (36, 40)}
    times = {}
    for code, (n_count, n_time) in codes.items():
        e[n_count] = str(len(coded(code)))
        e[n_time] = total_from_zero_point(coded(code))
        times[code] = float(e[n_time])
    e[41] = repr(times["SC"] + times["RP"] + times["RF"] + times["ST"])
    e[47] = str(count(syll, "spoken") - count(syll, "disfluent"))
    units = [r for r in asun if r["as_unit"] == "true"]
    e[48] = total_from_zero_point(duration(r) for r in units)
    e[50] = str(len(pauses("sounding")))
    e[51] = str(count(asun, "clause_unit"))
    e[52] = total_from_zero_point(duration(r) for r in units if r["clause_unit"] == "true")
    for first, word in ((53, "fp"), (55, "silent")):
        e[first] = str(len(pauses(word, cin)))
        e[first + 1] = total_from_zero_point(pauses(word, cin))
    for first, placements in ((57, out), (59, within), (61, cin)):
        e[first] = str(len(pauses("dm", placements)))
        e[first + 1] = total_from_zero_point(pauses("dm", placements))
    e[63] = str(len(pauses("dm")))
    e[64] = total_from_zero(pauses("dm"))
    return e


SUMMED_BACK = sorted({1, 2, 3, 4, 5, 6, 8, 9} | set(range(11, 23)) | set(range(33, 42)) |
                     {47, 48} | set(range(50, 65)))


def check_sums(folder, events_path):
    heading, table = read_csv(os.path.join(folder, "measures.csv"))
    ev_heading, ev_rows = read_csv(events_path)
    rows_of = {}
    for cells in ev_rows:
        if len(cells) != len(ev_heading):
            fault("%s: a row of %d cells: %r" % (events_path, len(cells), cells))
            continue
        row = dict(zip(ev_heading, cells))
        rows_of.setdefault(row["file"], []).append(row)
    stems = []
    for cells in table:
        stem = re.sub(r'^="(.*)"$', r"\1", cells[0]).replace('""', '"')
        stems.append(stem)
        expected = expected_values(rows_of.get(stem, []))
        for number in SUMMED_BACK:
            if number not in expected:
                if cells[number] != "N/A":
                    fault("%s, %s: no categorised PAUS row, but %r" % (stem, heading[number],
                                                                        cells[number]))
                continue
            if cells[number] != expected[number]:
                fault("%s, %s: the table has %r, the events table gives %r"
                      % (stem, heading[number], cells[number], expected[number]))
    if sorted(stems) != sorted(rows_of):
        fault("%s: files %r, the table's %r" % (events_path, sorted(rows_of), sorted(stems)))
    return len(ev_rows)


# ---- the Table Schema rules

def cell_fits(cell, field):
    """True when the text is a value of the field's type (Table Schema's rules, with the
    defaults this program's schemas rely on)."""
    kind = field["type"]
    if kind == "string":
        return True
    if kind == "integer":
        return re.fullmatch(r"[+-]?[0-9]+", cell) is not None
    if kind == "number":
        if cell.lower() in ("nan", "inf", "-inf"):
            return True
        return re.fullmatch(r"[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?", cell) is not None
    if kind == "boolean":
        return cell in field.get("trueValues", ["true", "True", "TRUE", "1"]) + \
            field.get("falseValues", ["false", "False", "FALSE", "0"])
    return False


def validate_schema(schema, where):
    """The descriptor itself: a list of fields, each with a unique name and a known type."""
    if not isinstance(schema.get("fields"), list) or not schema["fields"]:
        fault("%s: no list of fields" % where)
        return False
    names = [f.get("name") for f in schema["fields"]]
    if any(not isinstance(n, str) or not n for n in names) or len(set(names)) != len(names):
        fault("%s: field names missing or repeated" % where)
    for f in schema["fields"]:
        if f.get("type") not in ("string", "integer", "number", "boolean"):
            fault("%s: field %r of type %r" % (where, f.get("name"), f.get("type")))
        enum = f.get("constraints", {}).get("enum")
        if enum is not None and (not isinstance(enum, list) or not enum):
            fault("%s: field %r: enum is no list" % (where, f.get("name")))
    missing = schema.get("missingValues", [""])
    if not isinstance(missing, list) or not all(isinstance(m, str) for m in missing):
        fault("%s: missingValues is no list of texts" % where)
    for key in schema.get("primaryKey", []):
        if key not in names:
            fault("%s: primary key %r is no field" % (where, key))
    return True


def validate_table(schema, path):
    """The table against its schema: heading, types, missing values, enums, primary key."""
    if not validate_schema(schema, path + "'s schema"):
        return
    heading, rows = read_csv(path)
    fields = schema["fields"]
    names = [f["name"] for f in fields]
    if heading != names:
        fault("%s: heading %r, schema %r" % (path, heading, names))
        return
    missing = schema.get("missingValues", [""])
    keys = set()
    key_columns = [names.index(k) for k in schema.get("primaryKey", [])]
    for number, cells in enumerate(rows, start=2):
        if len(cells) != len(fields):
            fault("%s:%d: %d cells" % (path, number, len(cells)))
            continue
        for cell, field in zip(cells, fields):
            if cell in missing:
                continue
            if not cell_fits(cell, field):
                fault("%s:%d: %s %r is no %s" % (path, number, field["name"], cell,
                                                 field["type"]))
            enum = field.get("constraints", {}).get("enum")
            if enum is not None and cell not in enum:
                fault("%s:%d: %s %r is none of %r" % (path, number, field["name"], cell, enum))
        if key_columns:
            key = tuple(cells[i] for i in key_columns)
            if key in keys or any(cells[i] in missing for i in key_columns):
                fault("%s:%d: primary key %r repeated or missing" % (path, number, key))
            keys.add(key)


def guide_measures(guide):
    """The guide's list of measures: number -> its cells, markup taken away."""
    text = open(guide, encoding="utf-8").read()
    at = text.index("| No. | name | column title |")
    listed = {}
    for line in text[at:].split("\n")[2:]:
        if not line.startswith("|"):
            break
        cells = [c.strip().replace("*", "").replace("`", "") for c in line.strip("|").split("|")]
        listed[int(cells[0])] = cells
    return listed


def check_guide(schema, guide):
    listed = guide_measures(guide)
    measures = schema["fields"][1:]
    if sorted(listed) != list(range(1, len(measures) + 1)):
        fault("the guide lists the measures %r" % sorted(listed))
    for number, field in enumerate(measures, start=1):
        cells = listed.get(number)
        if cells is None:
            continue
        said = dict(zip(("number", "variable", "name", "description", "formula", "unit",
                         "notAvailableWhen"), cells))
        for key in ("variable", "name", "description", "formula", "unit", "notAvailableWhen"):
            if said[key] != field.get(key):
                fault("the guide's measure %d: %s %r, the codebook's %r"
                      % (number, key, said[key], field.get(key)))


# ---- the checks

def compare_runs(cli, folder, scratch):
    """The run with --events writes the same table and log and ends alike; returns the
    events table's path."""
    plain = run(cli, folder)
    table = open(os.path.join(folder, "measures.csv"), "rb").read()
    events = os.path.join(scratch, os.path.basename(folder) + "-events.csv")
    with_events = run(cli, "--events", events, folder)
    if with_events[:2] != plain[:2]:
        fault("%s: the log or the status differs with --events" % folder)
    if open(os.path.join(folder, "measures.csv"), "rb").read() != table:
        fault("%s: measures.csv differs with --events" % folder)
    one_job = events + ".jobs1"
    run(cli, "--jobs", "1", "--events", one_job, folder)
    if open(one_job, "rb").read() != open(events, "rb").read():
        fault("%s: the events table differs with --jobs 1" % folder)
    return events, table, plain


def check_plain_names(cli, folder, table):
    run(cli, "--plain-names", folder)
    plain_table = open(os.path.join(folder, "measures.csv"), "rb").read()
    run(cli, folder)  # the folder's table as it was
    old = list(csv.reader(io.StringIO(table.decode("utf-8"), newline="")))
    new = list(csv.reader(io.StringIO(plain_table.decode("utf-8"), newline="")))
    if [r[1:] for r in old] != [r[1:] for r in new] or old[0] != new[0]:
        fault("%s: --plain-names changes more than the identifier cells" % folder)
    for a, b in zip(old[1:], new[1:]):
        if re.sub(r'^="(.*)"$', r"\1", a[0]).replace('""', '"') != b[0]:
            fault("%s: identifier %r written plain as %r" % (folder, a[0], b[0]))


# ---- the guide's recipes

def guide_block(guide, heading, language, which=0):
    """The which-th fenced code block of that language under the guide's heading (up to the
    next heading)."""
    text = open(guide, encoding="utf-8").read()
    at = text.index("\n" + heading + "\n") + len(heading) + 2
    following = re.compile(r"^#{2,3} ", re.M).search(text, at)
    end = following.start() if following else len(text)
    blocks = re.findall(r"^```" + language + r"\n(.*?)^```", text[at:end], re.S | re.M)
    return blocks[which]


def silent_pauses(events_path):
    """(placement, duration) of every silent pause of the events table, from Python's reading."""
    heading, rows = read_csv(events_path)
    found = []
    for cells in rows:
        row = dict(zip(heading, cells))
        if row["tier"] == "PAUS" and "silent" in row["category"].split():
            found.append((row["placement"], float(row["duration"])))
    return found


def expected_by_placement(pauses):
    counts, sums = {}, {}
    for placement, duration in pauses:
        counts[placement] = counts.get(placement, 0) + 1
        sums[placement] = sums.get(placement, 0.0) + duration
    return counts, sums


def check_pandas_recipes(guide, folder, codebook_folder):
    """The guide's pandas recipe over the events table, and its Python codebook recipe."""
    here = os.getcwd()
    scope = {}
    try:
        os.chdir(folder)
        exec(compile(guide_block(guide, "### The events table in pandas", "python"),
                     "the guide's pandas recipe", "exec"), scope)
        os.chdir(codebook_folder)
        exec(compile(guide_block(guide, "### The codebook", "python"),
                     "the guide's codebook recipe", "exec"), scope)
    finally:
        os.chdir(here)
    counts, sums = expected_by_placement(silent_pauses(os.path.join(folder, "events.csv")))
    table = scope["by_placement"]
    read = {p: (int(table.loc[p, "count"]), float(table.loc[p, "sum"])) for p in table.index}
    if set(read) != set(counts) or any(read[p][0] != counts[p] or
                                       not math.isclose(read[p][1], sums[p], rel_tol=1e-12)
                                       for p in counts):
        fault("pandas recipe: %r, expected counts %r and sums %r" % (read, counts, sums))
    per_file = scope["per_file"]
    if int(per_file.values.sum()) != sum(counts.values()):
        fault("pandas recipe: per_file counts %d pauses" % int(per_file.values.sum()))
    if scope["fields"]["23. speech rate"]["unit"] != "syllables/min":
        fault("codebook recipe: the unit of speech rate is %r"
              % scope["fields"]["23. speech rate"]["unit"])


R_DUMP = r"""
out <- file(Sys.getenv("TALVEX_R_DUMP"), open = "w")
counts <- table(pauses$placement)
for (p in names(counts)) {
  writeLines(sprintf("%s %d %.17g", p, counts[[p]],
                     sum(pauses$duration[pauses$placement == p])), out)
}
writeLines(sprintf("merged %d %s", nrow(pauses), class(pauses[["23. speech rate"]])), out)
close(out)
"""


def run_r_recipe(guide, heading, dump_code, folder, dump):
    """Runs the guide's R block under heading, then dump_code, in folder, with TALVEX_R_DUMP
    set to dump; gives what it showed, or None (and a fault) when it failed."""
    script = dump + ".R"
    with open(script, "w", encoding="utf-8") as f:
        f.write(guide_block(guide, heading, "r") + dump_code)
    env = dict(os.environ, TALVEX_R_DUMP=dump, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    result = subprocess.run(["Rscript", "--vanilla", script], cwd=folder, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        fault("R recipe under %s: %s" % (heading, result.stderr.decode()))
        return None
    return result.stdout.decode("utf-8")


def check_r_recipe(guide, folder):
    """The guide's base-R recipe over the events table (the lme4 and ggplot2 ones are shown,
    not run)."""
    if shutil.which("Rscript") is None:
        print("Rscript is not installed: the R recipe is not run")
        return
    dump = os.path.join(folder, "recipe.dump")
    if run_r_recipe(guide, "### The events table in R", R_DUMP, folder, dump) is None:
        return
    counts, sums = expected_by_placement(silent_pauses(os.path.join(folder, "events.csv")))
    lines = open(dump, encoding="utf-8").read().split("\n")
    read = {}
    for line in lines:
        words = line.split()
        # The factor's levels without a pause count 0.
        if len(words) == 3 and words[0] in ("cin", "in", "out") and words[1] != "0":
            read[words[0]] = (int(words[1]), float(words[2]))
    expected = {p: (counts[p], sums[p]) for p in counts}
    if set(read) != set(expected) or any(read[p][0] != expected[p][0] or
                                         not math.isclose(read[p][1], expected[p][1],
                                                          rel_tol=1e-12) for p in expected):
        fault("R recipe: %r, expected %r" % (read, expected))
    merged = "merged %d numeric" % sum(counts.values())
    if merged not in lines:
        fault("R recipe: the merge gave %r, not %r" % ([l for l in lines if l.startswith("merged")],
                                                      merged))


R_CODEBOOK_DUMP = r"""
writeLines(c(nrow(codebook), codebook$name), Sys.getenv("TALVEX_R_DUMP"), useBytes = TRUE)
"""


def check_r_codebook_recipe(guide, codebook_folder):
    """The guide's R recipe for the codebook (it needs jsonlite, of the readers' packages)."""
    if shutil.which("Rscript") is None:
        print("Rscript is not installed: the R codebook recipe is not run")
        return
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    if subprocess.run(["Rscript", "--vanilla", "-e",
                       'quit(status = !requireNamespace("jsonlite", quietly = TRUE))'],
                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                      check=False).returncode != 0:
        print("jsonlite is not installed for R: the R codebook recipe is not run")
        return
    dump = os.path.join(codebook_folder, "codebook-recipe.dump")
    shown = run_r_recipe(guide, "### The codebook", R_CODEBOOK_DUMP, codebook_folder, dump)
    if shown is None:
        return
    with open(os.path.join(codebook_folder, "codebook.json"), encoding="utf-8") as f:
        names = [field["name"] for field in json.load(f)["fields"]]
    read = open(dump, encoding="utf-8").read().split("\n")
    if read[:len(names) + 1] != [str(len(names))] + names:
        fault("R codebook recipe: its fields are %r" % read[:len(names) + 1])
    # What the recipe's last line shows: the unit and the formula of speech rate.
    if "syllables/min" not in shown or "m3 / trt \u00d7 60" not in shown:
        fault("R codebook recipe: shows %r" % shown)


def recipes(cli, guide, responses, codebook_folder):
    """The recipes over a run of the random responses with --plain-names and --events."""
    folder = responses + "-recipes"
    shutil.copytree(responses, folder)
    status, _, err = run(cli, "--plain-names", "--events", os.path.join(folder, "events.csv"),
                         folder)
    if status != 0:
        fault("--plain-names --events: status %d: %s" % (status, err.decode()))
        return
    try:
        import pandas  # noqa: F401
        check_pandas_recipes(guide, folder, codebook_folder)
    except ImportError:
        print("pandas is not installed for %s: the pandas recipes are not run" % sys.executable)
    check_r_recipe(guide, folder)
    check_r_codebook_recipe(guide, codebook_folder)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cli", required=True)
    p.add_argument("--examples", required=True)
    p.add_argument("--corpus", required=True, help="bench/gen_corpus.py")
    p.add_argument("--guide", required=True)
    a = p.parse_args()
    for name in ("cli", "examples", "corpus", "guide"):
        setattr(a, name, os.path.abspath(getattr(a, name)))
    seed = int(os.environ.get("TALVEX_EVENTS_SEED", random.randrange(1 << 31)))
    print("seed %d (TALVEX_EVENTS_SEED repeats it)" % seed)
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory(prefix="talvex-events-") as root:
        examples = os.path.join(root, "examples")
        os.makedirs(examples)
        for name in os.listdir(a.examples):
            if name.endswith(".TextGrid"):
                shutil.copy(os.path.join(a.examples, name), examples)
        shutil.copy(os.path.join(a.examples, "s01.TextGrid"),
                    os.path.join(examples, 'a, "b".TextGrid'))
        responses = os.path.join(root, "responses")
        subprocess.run([sys.executable, a.corpus, "typical", "--count", str(RANDOM_RESPONSES),
                        "--seed", str(seed), "--out", responses], check=True)
        odd = os.path.join(root, "odd")
        os.makedirs(odd)
        for i in range(ODD_FILES):
            with open(os.path.join(odd, "o%03d.TextGrid" % i), "w", encoding="ascii") as f:
                f.write(odd_file(rng))

        codebook = os.path.join(root, "codebook.json")
        status, _, err = run(a.cli, "--codebook", codebook)
        if status != 0:
            sys.exit("--codebook: status %d: %s" % (status, err.decode()))
        schemas = {}
        for name in ("", "-events", "-agreement", "-agreement-tiers", "-agreement-settings",
                     "-agreement-confusion", "-agreement-categories", "-agreement-bootstrap",
                     "-agreement-pairs", "-agreement-pairs-tiers"):
            with open(os.path.join(root, "codebook%s.json" % name), encoding="utf-8") as f:
                schemas[name] = json.load(f)
        check_guide(schemas[""], a.guide)

        for folder in (examples, responses, odd):
            events, table, plain = compare_runs(a.cli, folder, root)
            if plain[0] != 0:
                fault("%s: status %d\n%s" % (folder, plain[0], plain[1].decode()))
            rows = check_sums(folder, events)
            validate_table(schemas[""], os.path.join(folder, "measures.csv"))
            validate_table(schemas["-events"], events)
            check_plain_names(a.cli, folder, table)
            print("%s: %d files, %d events rows" % (folder, len(table.splitlines()) - 1, rows))

        recipes(a.cli, a.guide, responses, root)

        # Every agreement table against its schema: a folder with itself, with other
        # responses of the same names (and the odd files, which fail, left out), and three
        # folders.
        others = os.path.join(root, "others")
        subprocess.run([sys.executable, a.corpus, "typical", "--count", str(RANDOM_RESPONSES),
                        "--seed", str(seed + 1), "--out", others], check=True)
        shutil.copy(os.path.join(odd, "o000.TextGrid"), others)
        runs = (("two", 2, [responses, responses]), ("other", 2, [responses, others]),
                ("three", 3, [responses, others, responses]))
        for name, count, folders in runs:
            agreement = os.path.join(root, "agreement-%s.csv" % name)
            status, out, err = run(a.cli, "--agreement", agreement, "--bootstrap", "50", *folders)
            # 1: the odd file is left out.
            if status != (0 if name == "two" else 1):
                fault("--agreement %s: status %d: %s" % (name, status, err.decode()))
                continue
            tables = ["-settings", "-confusion", "-categories", "-bootstrap"]
            tables += ["", "-tiers"] if count == 2 else ["-pairs", "-pairs-tiers"]
            for table in tables:
                validate_table(schemas["-agreement" + table],
                               os.path.join(root, "agreement-%s%s.csv" % (name, table)))
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
