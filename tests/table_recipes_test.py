#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the user guide's recipe for reading measures.csv, as the guide prints it, over two
tables that talvex-cli writes, and checks that it reads every cell back exactly: each measure
as the very double that Python's float() makes of the cell's text, N/A as missing, and the
identifier cells as the file names. R's own number reader is allowed what the guide says
of it: a cell one unit in the last place off, counted and shown.

    table_recipes_test.py pandas|r --cli CLI --guide GUIDE --examples DIR --corpus GEN_CORPUS
                          --man PAGE

The manual page's example must read the table with the same call as the guide's recipe.

The tables: the example folder plus a file named `élève 2.TextGrid` whose measure 7 divides by
zero and one named `x"q.TextGrid`; and a folder of random responses (bench/gen_corpus.py, a
fresh seed each run, printed; TALVEX_RECIPE_SEED repeats one). Exits with 77 (CTest's skip)
when the reader (pandas for Debian's python3, or R's Rscript) is not installed.
"""

import argparse
import csv
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

RANDOM_FILES = 300
SKIP = 77


def guide_recipe(guide, heading, language):
    """The first fenced code block of that language under the guide's heading."""
    text = open(guide, encoding="utf-8").read()
    at = text.index("\n" + heading + "\n")
    found = re.search(r"^```" + language + r"\n(.*?)^```", text[at:], re.S | re.M)
    if not found:
        sys.exit("%s: no ```%s block under %s" % (guide, language, heading))
    return found.group(1)


def reading_call(text, start):
    """The call that begins with `start` ("m = pd.read_csv(") up to its closing parenthesis,
    blanks and line breaks made single blanks."""
    at = text.index(start)
    depth = 0
    for end in range(at + len(start) - 1, len(text)):
        depth += {"(": 1, ")": -1}.get(text[end], 0)
        if depth == 0:
            return re.sub(r"\s+", " ", text[at:end + 1])
    sys.exit("no closing parenthesis after %r" % start)


def check_manual_page(man, recipe, start):
    """The manual page's example reads the table with the same call as the guide's recipe."""
    page = open(man, encoding="utf-8").read()
    for escape, plain in ((r"\-", "-"), (r"\(aq", "'"), (r"\(ha", "^"), (r"\e", "\\")):
        page = page.replace(escape, plain)
    ours = reading_call(recipe, start)
    theirs = reading_call(page, start).replace("responses/measures.csv", "measures.csv")
    if ours != theirs:
        print("%s reads the table with\n  %s\nthe guide with\n  %s" % (man, theirs, ours))
        return 1
    return 0


def example_folder(examples, folder):
    """The examples, a file with an N/A and a file whose name holds a double quote."""
    os.makedirs(folder)
    for name in sorted(os.listdir(examples)):
        if name.endswith(".TextGrid"):
            shutil.copy(os.path.join(examples, name), folder)
    s01 = open(os.path.join(examples, "s01.TextGrid"), encoding="ascii").read()
    # AS-unit labels without - or +: measure 7 divides by zero.
    unmarked = re.sub(r'text = "e[-+]', 'text = "e', s01)
    with open(os.path.join(folder, "élève 2.TextGrid"), "w", encoding="ascii") as f:
        f.write(unmarked)
    shutil.copy(os.path.join(examples, "s02.TextGrid"), os.path.join(folder, 'x"q.TextGrid'))


def run_cli(cli, folder):
    result = subprocess.run([cli, folder], stdout=subprocess.PIPE, check=False)
    if result.returncode != 0:
        sys.exit("talvex-cli %s: exit status %d\n%s" % (folder, result.returncode,
                                                        result.stdout.decode()))
    return os.path.join(folder, "measures.csv")


def table_cells(table):
    """The heading and the rows of the table as Python's csv module reads the text."""
    with open(table, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def expected_value(text):
    """The number a cell's text stands for; None for N/A."""
    return None if text == "N/A" else float(text)


def same(read, expected):
    """read is expected bit for bit (a NaN for a NaN, and -0.0 is not 0.0)."""
    if math.isnan(expected):
        return math.isnan(read)
    return read == expected and math.copysign(1.0, read) == math.copysign(1.0, expected)


def stems(folder):
    return sorted(name[: -len(".TextGrid")] for name in os.listdir(folder)
                  if name.endswith(".TextGrid"))


class Checker:
    """Compares what a reader made of each cell with the cell's text. With `one_ulp`, a
    finite value one unit in the last place off is counted as a near miss, not a fault."""

    def __init__(self, table, one_ulp=False):
        self.table = table
        self.heading, self.rows = table_cells(table)
        self.one_ulp = one_ulp
        self.faults = []
        self.near_misses = []

    def fault(self, text):
        if len(self.faults) < 20:
            print("%s: %s" % (self.table, text))
        self.faults.append(text)

    def check_cell(self, row, column, read_missing, read_value):
        """read_missing: the reader has the cell as missing; read_value: its double."""
        text = self.rows[row][column]
        expected = expected_value(text)
        where = "row %d, %s: %r" % (row + 2, self.heading[column], text)
        if expected is None:
            if not read_missing:
                self.fault("%s read as %r, not as missing" % (where, read_value))
        elif read_missing and not math.isnan(expected):
            self.fault("%s read as missing" % where)
        elif (self.one_ulp and math.isfinite(expected) and read_value != expected
              and abs(read_value - expected) <= math.ulp(expected)):
            self.near_misses.append(where)
            print("%s: %s read one unit in the last place off, as %r" % (self.table, where,
                                                                          read_value))
        elif not same(read_value, expected):
            self.fault("%s read as %r, not %r" % (where, read_value, expected))

    def check_names(self, names, folder):
        if sorted(names) != stems(folder):
            self.fault("identifier cells read as %r" % sorted(names))


def check_pandas(recipe, table):
    folder = os.path.dirname(table)
    here = os.getcwd()
    os.chdir(folder)  # the recipe reads "measures.csv"
    scope = {}
    try:
        exec(compile(recipe, "the guide's pandas recipe", "exec"), scope)
    finally:
        os.chdir(here)
    m = scope["m"]
    checker = Checker(table)
    if list(m.columns) != checker.heading:
        checker.fault("columns read as %r" % list(m.columns))
        return checker.faults
    for column, title in enumerate(checker.heading[1:], start=1):
        if str(m[title].dtype) not in ("int64", "float64"):
            checker.fault("%s read as %s" % (title, m[title].dtype))
            continue
        for row, value in enumerate(m[title].tolist()):
            # pandas has N/A and nan alike as NaN.
            checker.check_cell(row, column, math.isnan(value), float(value))
    checker.check_names(m["Subj"].tolist(), folder)
    return checker


# After the recipe: every cell of m, one a line, as NA (missing), a double in the digits that
# read back as the same double, or R's Inf, -Inf and NaN; the identifier cells first.
R_DUMP = r"""
out <- file(Sys.getenv("TALVEX_R_DUMP"), open = "w", encoding = "UTF-8")
writeLines(enc2utf8(m$Subj), out)
for (title in names(m)[-1]) {
  x <- as.double(m[[title]])
  writeLines(ifelse(is.na(x) & !is.nan(x), "NA", sprintf("%.17g", x)), out)
}
close(out)
"""


def check_r(recipe, table):
    folder = os.path.dirname(table)
    dump = table + ".r-dump"
    script = table + ".R"
    with open(script, "w", encoding="utf-8") as f:
        f.write(recipe + R_DUMP)
    env = dict(os.environ, TALVEX_R_DUMP=dump, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    subprocess.run(["Rscript", "--vanilla", script], cwd=folder, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    lines = open(dump, encoding="utf-8").read().split("\n")
    # R's own number reader (R_strtod, behind read.csv, scan and as.numeric) sums the digits
    # and scales them in long double, then rounds to double: a rare cell lands on the
    # neighbouring double. The guide says so; more than that is a fault.
    checker = Checker(table, one_ulp=True)
    count = len(checker.rows)
    checker.check_names(lines[:count], folder)
    r_numbers = {"Inf": math.inf, "-Inf": -math.inf, "NaN": math.nan}
    for column in range(1, len(checker.heading)):
        cells = lines[column * count:(column + 1) * count]
        for row, text in enumerate(cells):
            missing = text == "NA"
            value = math.nan if missing else r_numbers[text] if text in r_numbers else float(text)
            checker.check_cell(row, column, missing, value)
    return checker


def main():
    p = argparse.ArgumentParser()
    p.add_argument("reader", choices=("pandas", "r"))
    p.add_argument("--cli", required=True)
    p.add_argument("--guide", required=True)
    p.add_argument("--examples", required=True)
    p.add_argument("--corpus", required=True, help="bench/gen_corpus.py")
    p.add_argument("--man", required=True, help="the manual page whose example reads the table")
    a = p.parse_args()
    if a.reader == "pandas":
        try:
            import pandas  # noqa: F401
        except ImportError:
            print("pandas is not installed for %s: skipped" % sys.executable)
            return SKIP
        recipe = guide_recipe(a.guide, "### pandas", "python")
        check = check_pandas
        call = "m = pd.read_csv("
    else:
        if shutil.which("Rscript") is None:
            print("Rscript is not installed: skipped")
            return SKIP
        recipe = guide_recipe(a.guide, "### R", "r")
        check = check_r
        call = "m <- read.csv("
    faults = check_manual_page(a.man, recipe, call)
    seed = int(os.environ.get("TALVEX_RECIPE_SEED", random.randrange(1 << 31)))
    print("random files: %d, seed %d (TALVEX_RECIPE_SEED repeats it)" % (RANDOM_FILES, seed))
    with tempfile.TemporaryDirectory(prefix="talvex-recipe-") as root:
        examples = os.path.join(root, "examples")
        example_folder(a.examples, examples)
        generated = os.path.join(root, "random")
        subprocess.run([sys.executable, a.corpus, "typical", "--count", str(RANDOM_FILES),
                        "--seed", str(seed), "--out", generated], check=True)
        for folder in (examples, generated):
            table = run_cli(a.cli, folder)
            checker = check(recipe, table)
            cells = sum(len(row) - 1 for row in checker.rows)
            print("%s: %d cells, %d read otherwise, %d one unit in the last place off"
                  % (table, cells, len(checker.faults), len(checker.near_misses)))
            faults += len(checker.faults)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
