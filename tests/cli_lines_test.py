#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""talvex-cli's command lines, valid and invalid, against what the program answered when they
were recorded: the exit status, standard output and standard error byte for byte, and the
names of the files it wrote. Every mode and option is here, each usage error, --help and
--version, so that a change to the parser that changes any answer shows.

Each case runs in a fresh scratch folder of its own, which holds `data` (the examples' five
files), `empty` (no data file), `-dash` (a folder whose name begins with -) and `A`, `B`, `C`
(the agreement examples); the command lines name them relatively, so that nothing recorded
depends on where the scratch folder lies.

    cli_lines_test.py --cli PROGRAM --examples DIR --expected FILE
    cli_lines_test.py --cli PROGRAM --examples DIR --expected FILE --record

--record writes FILE from PROGRAM's answers instead of comparing. Prints every difference
and exits with 1 when there is one.
"""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

AGREE = ["--agreement", "t.csv"]
TWO = ["A", "B"]

# (name, arguments). The names are the recording's keys: keep them unique.
CASES = [
    # --help and --version, wherever they stand.
    ("help", ["--help"]),
    ("help, short", ["-h"]),
    ("version", ["--version"]),
    ("version, short", ["-V"]),
    ("help after a folder", ["data", "--help"]),
    ("help after an unknown option", ["--frobnicate", "--help"]),
    ("help before an unknown option", ["--help", "--frobnicate"]),
    ("help before --check", ["--help", "--check"]),
    ("help after --", ["--", "--help"]),
    ("help with a value", ["--help=x"]),
    ("version with a value", ["--version=x"]),
    ("help with --agreement", ["--help"] + AGREE + TWO),
    ("version with --agreement", AGREE + TWO + ["--version"]),
    # The run.
    ("no argument", []),
    ("run", ["data"]),
    ("run, trailing slash", ["data/"]),
    ("run, jobs", ["--jobs", "2", "data"]),
    ("run, jobs=", ["--jobs=1", "data"]),
    ("run, jobs twice", ["--jobs", "2", "--jobs", "1", "data"]),
    ("run, report", ["--report", "r.html", "data"]),
    ("run, report=", ["--report=r.html", "data"]),
    ("run, options after the folder", ["data", "--report", "r.html", "--jobs", "1"]),
    ("run, events", ["--events", "e.csv", "data"]),
    ("run, events= and plain names", ["--events=e.csv", "--plain-names", "data"]),
    ("run, plain names", ["--plain-names", "data"]),
    ("run, plain names twice", ["--plain-names", "--plain-names", "data"]),
    ("run, everything", ["--report", "r.html", "--events", "e.csv", "--plain-names",
                         "--jobs", "3", "data"]),
    ("run, a value that looks like an option", ["--report", "--check", "data"]),
    ("run, folder after --", ["--", "-dash"]),
    ("run, -- twice", ["--", "--", "data"]),
    ("run, options before --", ["--jobs", "1", "--", "data"]),
    ("run, an option after --", ["--", "data", "--jobs"]),
    ("run, a lone -", ["-"]),
    ("run, no data file", ["empty"]),
    ("run, no such folder", ["missing"]),
    ("run, the report over the table", ["--report", "data/measures.csv", "data"]),
    # Usage errors of the run.
    ("unknown option", ["--frobnicate"]),
    ("unknown short option", ["-x"]),
    ("unknown option ---", ["---", "data"]),
    ("unknown option after a folder", ["data", "--frobnicate"]),
    ("unknown option, a longer --report", ["--reportx", "r.html", "data"]),
    ("--check with a value", ["--check=1", "data"]),
    ("--plain-names with a value", ["--plain-names=1", "data"]),
    ("report without its file", ["--report"]),
    ("report twice", ["--report", "r.html", "--report", "s.html", "data"]),
    ("report= empty", ["--report=", "data"]),
    ("report empty", ["--report", "", "data"]),
    ("events without its file", ["--events"]),
    ("events twice", ["--events", "a.csv", "--events", "b.csv", "data"]),
    ("events= empty", ["--events=", "data"]),
    ("events empty", ["--events", "", "data"]),
    ("jobs without a number", ["--jobs"]),
    ("jobs 0", ["--jobs", "0", "data"]),
    ("jobs not a number", ["--jobs", "abc", "data"]),
    ("jobs= empty", ["--jobs=", "data"]),
    ("jobs negative", ["--jobs", "-1", "data"]),
    ("jobs with a plus", ["--jobs", "+2", "data"]),
    ("jobs too large", ["--jobs", "99999999999", "data"]),
    ("jobs with a trailing letter", ["--jobs=2x", "data"]),
    ("two folders", ["data", "empty"]),
    ("empty folder name", [""]),
    ("empty folder name after --", ["--", ""]),
    ("no folder, options only", ["--jobs", "2", "--plain-names"]),
    ("an error before an unknown option", ["--report", "a", "--report", "b", "--frob"]),
    # --check.
    ("check", ["--check", "data"]),
    ("check, jobs", ["--check", "--jobs", "2", "data"]),
    ("check after the folder", ["data", "--check"]),
    ("check twice", ["--check", "--check", "data"]),
    ("check, no data file", ["--check", "empty"]),
    ("check, no such folder", ["--check", "missing"]),
    ("check, no folder", ["--check"]),
    ("check, no folder, with report", ["--check", "--report", "r.html"]),
    ("check with report", ["--check", "--report", "r.html", "data"]),
    ("check with events", ["--check", "--events", "e.csv", "data"]),
    ("check with plain names", ["--check", "--plain-names", "data"]),
    ("check with report and events", ["--check", "--events", "e.csv", "--report", "r.html",
                                      "data"]),
    ("check, empty folder name", ["--check", ""]),
    # --codebook.
    ("codebook", ["--codebook", "cb.json"]),
    ("codebook=", ["--codebook=cb.json"]),
    ("codebook, no extension", ["--codebook", "cb"]),
    ("codebook, --", ["--codebook", "cb.json", "--"]),
    ("codebook without its file", ["--codebook"]),
    ("codebook= empty", ["--codebook="]),
    ("codebook twice", ["--codebook", "a.json", "--codebook", "b.json"]),
    ("codebook with a folder", ["--codebook", "cb.json", "data"]),
    ("codebook with a folder after --", ["--codebook", "cb.json", "--", "data"]),
    ("codebook with jobs", ["--codebook", "cb.json", "--jobs", "2"]),
    ("codebook with check", ["--codebook", "cb.json", "--check"]),
    ("codebook with plain names", ["--codebook", "cb.json", "--plain-names"]),
    ("codebook with report", ["--report", "r.html", "--codebook", "cb.json"]),
    ("codebook with events", ["--codebook", "cb.json", "--events", "e.csv"]),
    ("codebook with an empty folder name", ["--codebook", "cb.json", ""]),
    ("codebook over a data file", ["--codebook", "data/s01.TextGrid"]),
    # --agreement.
    ("agreement", AGREE + TWO),
    ("agreement=, three folders", ["--agreement=t.csv", "A", "B", "C"]),
    ("agreement after the folders", TWO + AGREE),
    ("agreement between the folders", ["A"] + AGREE + ["B"]),
    ("agreement, report", AGREE + ["--report", "p.html"] + TWO),
    ("agreement, report=", AGREE + ["--report=p.html"] + TWO),
    ("agreement, tolerance and step", AGREE + ["--tolerance", "0.1", "--step", "0.02"] + TWO),
    ("agreement, tolerance= and step=", AGREE + ["--tolerance=1e-1", "--step=0.001"] + TWO),
    ("agreement, tolerance 0 and 10", AGREE + ["--tolerance", "0", "--step", "10"] + TWO),
    ("agreement, tolerance twice", AGREE + ["--tolerance", "0.2", "--tolerance", "0.1"] + TWO),
    ("agreement, jobs", AGREE + ["--jobs", "2"] + TWO),
    ("agreement, jobs=", AGREE + ["--jobs=1"] + TWO),
    ("agreement, bootstrap and seed", AGREE + ["--bootstrap", "10", "--seed", "5"] + TWO),
    ("agreement, bootstrap= and seed=", AGREE + ["--bootstrap=0", "--seed=7"] + TWO),
    ("agreement, summary", AGREE + ["--summary", "1,2,speech rate"] + TWO),
    ("agreement, summary= and icc", AGREE + ["--summary=3", "--icc", "C,1"] + TWO),
    ("agreement, icc=", AGREE + ["--summary", "3", "--icc=A,k"] + TWO),
    ("agreement, icc twice", AGREE + ["--summary", "3", "--icc", "C,k", "--icc", "A,1"] + TWO),
    ("agreement, icc without summary", AGREE + ["--icc", "C,1"] + TWO),
    ("agreement, suffix", AGREE + ["--suffix", "_x"] + TWO),
    ("agreement, suffix=", AGREE + ["--suffix=_x"] + TWO),
    ("agreement, a missing pairing table", AGREE + ["--pair", "pairs.csv"] + TWO),
    ("agreement, pair=", AGREE + ["--pair=pairs.csv"] + TWO),
    ("agreement, folders after --", AGREE + ["--", "-dash", "A"]),
    ("agreement, --agreement after --", AGREE + ["--", "--agreement", "A"]),
    ("agreement, no such folder", AGREE + ["A", "missing"]),
    ("agreement, the table over a data file", ["--agreement", "A/r01.TextGrid"] + TWO),
    ("no agreement after --", ["--"] + AGREE + TWO),
    # Usage errors of the agreement.
    ("agreement without its file", ["--agreement"]),
    ("agreement= empty", ["--agreement="] + TWO),
    ("agreement empty", ["--agreement", ""] + TWO),
    ("agreement, no folder", AGREE),
    ("agreement, one folder", AGREE + ["A"]),
    ("agreement, 27 folders", AGREE + ["F%d" % i for i in range(27)]),
    ("agreement, 26 folders", AGREE + ["F%d" % i for i in range(26)]),
    ("agreement, an empty folder name", AGREE + ["A", ""]),
    ("agreement twice", AGREE + ["--agreement", "u.csv"] + TWO),
    ("agreement, its file taken as a value", ["--report", "--agreement"] + TWO),
    ("agreement, report twice", AGREE + ["--report", "p.html", "--report", "q.html"] + TWO),
    ("agreement, report= empty", AGREE + ["--report="] + TWO),
    ("agreement, report without its file", TWO + AGREE + ["--report"]),
    ("agreement, pair twice", AGREE + ["--pair", "a.csv", "--pair", "b.csv"] + TWO),
    ("agreement, pair= empty", AGREE + ["--pair="] + TWO),
    ("agreement, pair and suffix", AGREE + ["--pair", "a.csv", "--suffix", "_x"] + TWO),
    ("agreement, suffix with /", AGREE + ["--suffix", "a/b"] + TWO),
    ("agreement, suffix with \\", AGREE + ["--suffix", "a\\b"] + TWO),
    ("agreement, suffix= empty", AGREE + ["--suffix="] + TWO),
    ("agreement, suffix twice", AGREE + ["--suffix", "_x", "--suffix", "_y"] + TWO),
    ("agreement, summary twice", AGREE + ["--summary", "1", "--summary", "2"] + TWO),
    ("agreement, summary= empty", AGREE + ["--summary="] + TWO),
    ("agreement, summary of no measure", AGREE + ["--summary", "nothing"] + TWO),
    ("agreement, summary with an unknown measure", AGREE + ["--summary", "1,99"] + TWO),
    ("agreement, summary of commas", AGREE + ["--summary", ",,"] + TWO),
    ("agreement, icc unknown", AGREE + ["--icc", "B,1"] + TWO),
    ("agreement, icc without its form", TWO + AGREE + ["--icc"]),
    ("agreement, bootstrap too many", AGREE + ["--bootstrap", "1000001"] + TWO),
    ("agreement, bootstrap most", AGREE + ["--bootstrap", "1000000", "--jobs", "1",
                                            "--agreement", "u.csv"] + TWO),
    ("agreement, bootstrap negative", AGREE + ["--bootstrap", "-1"] + TWO),
    ("agreement, bootstrap= empty", AGREE + ["--bootstrap="] + TWO),
    ("agreement, seed negative", AGREE + ["--seed", "-1"] + TWO),
    ("agreement, seed not a number", AGREE + ["--seed", "x"] + TWO),
    ("agreement, seed= empty", AGREE + ["--seed="] + TWO),
    ("agreement, tolerance too large", AGREE + ["--tolerance", "11"] + TWO),
    ("agreement, tolerance negative", AGREE + ["--tolerance", "-0.1"] + TWO),
    ("agreement, tolerance nan", AGREE + ["--tolerance", "nan"] + TWO),
    ("agreement, tolerance inf", AGREE + ["--tolerance", "inf"] + TWO),
    ("agreement, tolerance with a comma", AGREE + ["--tolerance", "0,1"] + TWO),
    ("agreement, tolerance without seconds", TWO + AGREE + ["--tolerance"]),
    ("agreement, step 0", AGREE + ["--step", "0"] + TWO),
    ("agreement, step too large", AGREE + ["--step", "10.5"] + TWO),
    ("agreement, step= empty", AGREE + ["--step="] + TWO),
    ("agreement, jobs 0", AGREE + ["--jobs", "0"] + TWO),
    ("agreement, jobs not a number", AGREE + ["--jobs", "x"] + TWO),
    ("agreement, jobs= empty", AGREE + ["--jobs="] + TWO),
    ("agreement, jobs without a number", TWO + AGREE + ["--jobs"]),
    ("agreement with check", ["--check"] + AGREE + TWO),
    ("agreement with events", AGREE + ["--events", "e.csv"] + TWO),
    ("agreement with plain names", AGREE + ["--plain-names"] + TWO),
    ("agreement with codebook", AGREE + ["--codebook", "cb.json"] + TWO),
    ("agreement, unknown short option", AGREE + ["-x"] + TWO),
    ("agreement, a longer --report", AGREE + ["--reportx", "p.html"] + TWO),
    ("agreement, an error before a missing folder", AGREE + ["--step", "0"]),
]

# Where today's answer departs on purpose from the recorded one: name -> (why, the case whose
# recorded answer it now gives).
CHANGED = {
    "agreement, its file taken as a value": (
        "--agreement's own name taken as --report's value left the table unnamed, and the run "
        "went on to refuse the empty name as a folder; it is the usage error of a missing name",
        "agreement without its file"),
}

LICENCE_KEY = "licence"
LICENCE = "SPDX-License-Identifier: MIT"

# The files whose bytes are recorded as well as their names: the rest (pages, other tables)
# are other tests' business, and only their names tell what the command line asked for.
HASHED = ("data/measures.csv",)


def make_scratch(root, examples):
    shutil.copytree(examples, os.path.join(root, "data"),
                    ignore=shutil.ignore_patterns("agreement", "*.praat", "measures.csv"))
    for name in "ABC":
        shutil.copytree(os.path.join(examples, "agreement", name), os.path.join(root, name))
    os.mkdir(os.path.join(root, "empty"))
    shutil.copytree(os.path.join(examples, "agreement", "A"), os.path.join(root, "-dash"))


def listing(root):
    names = []
    for folder, _, files in os.walk(root):
        for name in files:
            names.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(names)


def answer(cli, examples, arguments):
    with tempfile.TemporaryDirectory(prefix="talvex-cli-lines-") as root:
        make_scratch(root, examples)
        before = set(listing(root))
        run = subprocess.run([cli] + arguments, cwd=root, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        written = []
        for name in listing(root):
            if name in before:
                continue
            if name in HASHED:
                with open(os.path.join(root, name), "rb") as f:
                    name += " sha256 " + hashlib.sha256(f.read()).hexdigest()
            written.append(name)
        return {"status": run.returncode,
                "stdout": run.stdout.decode("utf-8", "backslashreplace"),
                "stderr": run.stderr.decode("utf-8", "backslashreplace"),
                "written": written}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cli", required=True)
    p.add_argument("--examples", required=True)
    p.add_argument("--expected", required=True)
    p.add_argument("--record", action="store_true")
    a = p.parse_args()
    a.cli = os.path.abspath(a.cli)

    names = [name for name, _ in CASES]
    if len(set(names)) != len(names):
        print("two cases have the same name")
        return 1
    # The recording carries its licence as JSON can: as a member of its own.
    answers = {LICENCE_KEY: LICENCE}
    for name, arguments in CASES:
        answers[name] = dict(arguments=arguments, **answer(a.cli, a.examples, arguments))
    if a.record:
        with open(a.expected, "w", encoding="utf-8", newline="\n") as f:
            json.dump(answers, f, indent=1, ensure_ascii=False)
            f.write("\n")
        print("recorded %d command lines in %s" % (len(CASES), a.expected))
        return 0

    with open(a.expected, encoding="utf-8") as f:
        expected = json.load(f)
    expected.pop(LICENCE_KEY, None)
    faults = []
    for name, arguments in CASES:
        want = expected.get(name)
        if want is None:
            faults.append("%s: not recorded (run with --record)" % name)
            continue
        if name in CHANGED:
            now = expected[CHANGED[name][1]]
            want = dict(now, arguments=want["arguments"])
        got = answers[name]
        if want["arguments"] != arguments:
            faults.append("%s: recorded with the arguments %r" % (name, want["arguments"]))
        for part in ("status", "stdout", "stderr", "written"):
            if got[part] != want[part]:
                faults.append("%s (%s): %s is\n%r\nnot\n%r" % (name, " ".join(arguments), part,
                                                            got[part], want[part]))
    for name in expected:
        if name not in names:
            faults.append("%s: recorded, but no longer a case" % name)
    for fault in faults:
        print(fault)
    print("%d command lines; %d differences" % (len(CASES), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
