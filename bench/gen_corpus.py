#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes benchmark corpora of TextGrid files laid out exactly as Praat saves them.

Every file is a long-text-form TextGrid with the five tiers Talvex Calculator reads
(SYLL points; PAUS, ASUN, DYSF and SENT intervals), pure ASCII, LF line ends, each
`key = value` line ending in one blank and numbers in the shortest form that reads back
as the same double (Praat's rule: %.15g, else %.16g, else %.17g). The output depends on
the seed alone.

    gen_corpus.py typical --count 2000 --seed 1 --out DIR
        DIR/r00001.TextGrid ... : responses of about a minute each
    gen_corpus.py long --items 1000000 --seed 1 --out FILE
        one long recording whose five tiers hold exactly that many items in all
    gen_corpus.py all --out ROOT [--typical 2000]
        ROOT/typical/ and ROOT/long1k/, long10k/, long100k/, long1m/ (one file each)
    gen_corpus.py typical|long ... --praat-script SCRIPT --praat-save PATH
        also writes a Praat script that builds the same grid item by item with Praat's own
        commands and saves it to PATH (for check_layout.sh; with --count 1 for typical)
"""

import argparse
import os
import random
import sys

TIER_NAMES = ("SYLL", "PAUS", "ASUN", "DYSF", "SENT")


def praat_number(x):
    """The text Praat writes for the double x."""
    for precision in (15, 16, 17):
        text = "%.*g" % (precision, x)
        if float(text) == x:
            return text
    return text


class Grid:
    """One TextGrid: the total span and, per tier, its items in time order."""

    def __init__(self):
        self.xmax = 0.0
        self.syll = []  # point times
        self.paus = []  # (xmin, xmax, text), contiguous from 0 to xmax
        self.asun = []  # AS-units (xmin, xmax, label), gaps not included
        self.dysf = []  # disfluencies (xmin, xmax, code), gaps not included
        self.sent = []  # sentences (xmin, xmax, label), gaps not included

    def interval_tiers(self):
        """The interval tiers with their empty gaps filled in, as Praat holds them."""
        return [
            ("PAUS", self.paus),
            ("ASUN", with_gaps(self.asun, self.xmax)),
            ("DYSF", with_gaps(self.dysf, self.xmax)),
            ("SENT", with_gaps(self.sent, self.xmax)),
        ]

    def item_count(self):
        return len(self.syll) + sum(len(items) for _, items in self.interval_tiers())


def with_gaps(labelled, xmax):
    """Contiguous intervals from 0 to xmax: the labelled ones with empty ones between."""
    out = []
    t = 0.0
    for a, b, text in labelled:
        if a > t:
            out.append((t, a, ""))
        out.append((a, b, text))
        t = b
    if t < xmax:
        out.append((t, xmax, ""))
    return out


class Speaker:
    """The habits of one speaker: how fast, how long the runs, how the pauses go."""

    def __init__(self, rng):
        self.rate = rng.uniform(4.5, 6.5)  # syllables per second of sounding speech
        self.run_mean = rng.uniform(1.0, 1.8)  # seconds
        self.silent_mean = rng.uniform(0.35, 0.7)
        self.fp_share = rng.uniform(0.15, 0.35)
        self.dm_share = rng.uniform(0.05, 0.15)
        self.error_share = rng.uniform(0.15, 0.45)
        self.dysf_share = rng.uniform(0.05, 0.12)  # of sounding runs


class Builder:
    """Lays out sentences of AS-units of sounding runs and pauses along the time line."""

    def __init__(self, rng):
        self.rng = rng
        self.sp = Speaker(rng)
        self.grid = Grid()
        self.runs = []  # [start, end, syllable count]
        self.syllables = 0  # the sum of the runs' counts
        self.t = 0.0
        latency = rng.uniform(0.3, 2.0)
        self.pause("silent", latency)

    def pause(self, kind, duration):
        self.grid.paus.append((self.t, self.t + duration, kind))
        self.t += duration

    def some_pause(self, between):
        """One pause, or two of different kinds; returns the first one's duration."""
        rng, sp = self.rng, self.sp
        r = rng.random()
        if r < sp.fp_share:
            kind = "fp"
        elif r < sp.fp_share + sp.dm_share:
            kind = "dm"
        else:
            kind = "silent"
        if kind == "silent":
            duration = rng.uniform(0.25, 2.0 * sp.silent_mean) + (0.3 if between else 0.0)
        elif kind == "fp":
            duration = rng.uniform(0.2, 0.9)
        else:
            duration = rng.uniform(0.15, 0.7)
        start = self.t
        self.pause(kind, duration)
        if rng.random() < 0.2:
            second = "silent" if kind != "silent" else rng.choice(("fp", "dm"))
            self.pause(second, rng.uniform(0.2, 0.8))
        return self.t - start

    def sounding(self, max_syllables):
        rng, sp = self.rng, self.sp
        duration = max(0.25, rng.gauss(sp.run_mean, sp.run_mean * 0.45))
        count = max(1, min(max_syllables, round(duration * sp.rate * rng.uniform(0.85, 1.15))))
        duration = max(duration, count / 9.0)
        start = self.t
        self.pause("sounding", duration)
        self.runs.append([start, self.t, count])
        self.syllables += count
        if rng.random() < sp.dysf_share:
            a = start + duration * rng.uniform(0.05, 0.45)
            b = a + duration * rng.uniform(0.15, 0.45)
            self.grid.dysf.append((a, b, rng.choice(("RP", "RP", "SC", "RF", "ST"))))

    def as_unit(self, runs, lead_in, max_syllables):
        """Runs sounding stretches (pauses inside) and the pause after; returns the unit."""
        rng = self.rng
        start = self.t - lead_in * rng.uniform(0.05, 0.3)
        for j in range(runs):
            if j:
                self.some_pause(between=False)
            self.sounding(max_syllables)
        last_end = self.t
        after = self.some_pause(between=True)
        end = last_end + after * rng.uniform(0.05, 0.3)
        sign = "+" if rng.random() < self.sp.error_share else "-"
        digits = rng.choices(("", "1", "2", "3", "0"), weights=(15, 45, 25, 10, 5))[0]
        self.grid.asun.append((start, end, "e" + sign + digits))
        return after

    def sentence(self, small=False):
        rng = self.rng
        units = 1 if small else rng.choices((1, 2, 3), weights=(50, 35, 15))[0]
        lead_in = self.t - self.grid.paus[-1][0]
        first = len(self.grid.asun)
        for _ in range(units):
            runs = rng.randint(1, 2) if small else rng.choices((1, 2, 3, 4), weights=(30, 35, 25, 10))[0]
            lead_in = self.as_unit(runs, lead_in, 10 if small else 30)
        a = self.grid.asun[first][0]
        b = self.grid.asun[-1][1]
        self.grid.sent.append((a, b, "S" if rng.random() < 0.8 else "s"))

    def items_so_far(self):
        g = self.grid
        closing = 3  # the empty gaps that end the ASUN, DYSF and SENT tiers
        return (self.syllables + len(g.paus) + 2 * len(g.asun)
                + 2 * len(g.dysf) + 2 * len(g.sent) + closing)

    def finish(self, extra_syllables=0):
        """Places the syllables (extra ones spread at random over the runs) and the span."""
        rng = self.rng
        for _ in range(extra_syllables):
            rng.choice(self.runs)[2] += 1
        self.syllables += extra_syllables
        g = self.grid
        g.xmax = self.t
        for start, end, count in self.runs:
            step = (end - start) / count
            for i in range(count):
                g.syll.append(start + step * (i + 0.5 + rng.uniform(-0.3, 0.3)))
        return g


def typical_grid(rng):
    """A response of about a minute (55 to 65 seconds): 150 to 250 syllables."""
    while True:  # the rare response outside those bounds is drawn again
        b = Builder(rng)
        end = rng.uniform(55.0, 65.0)
        while b.t < end - 4.0:
            b.sentence(small=b.t > end - 12.0)
        if b.t < end:
            b.pause("silent", end - b.t)
        g = b.finish()
        if 150 <= len(g.syll) <= 250 and g.xmax <= 67.0:
            return g


def long_grid(rng, items):
    """One long recording whose tiers hold exactly `items` items in all."""
    b = Builder(rng)
    while True:
        left = items - b.items_so_far()
        if left < 60:
            break
        b.sentence(small=left < 400)
    if left < 0:
        sys.exit("gen_corpus.py: %d items are too few for a recording" % items)
    g = b.finish(extra_syllables=left)
    assert g.item_count() == items, (g.item_count(), items)
    return g


def textgrid_text(g):
    """The file as Praat's `Save as text file:` writes it (long text form)."""
    num = praat_number
    xmax = num(g.xmax)
    out = [
        'File type = "ooTextFile"\n'
        'Object class = "TextGrid"\n'
        "\n"
        "xmin = 0 \n"
        "xmax = %s \n"
        "tiers? <exists> \n"
        "size = 5 \n"
        "item []: \n" % xmax
    ]
    out.append(
        "    item [1]:\n"
        '        class = "TextTier" \n'
        '        name = "SYLL" \n'
        "        xmin = 0 \n"
        "        xmax = %s \n"
        "        points: size = %d \n" % (xmax, len(g.syll))
    )
    for i, t in enumerate(g.syll, 1):
        out.append('        points [%d]:\n            number = %s \n            mark = "" \n'
                   % (i, num(t)))
    for n, (name, items) in enumerate(g.interval_tiers(), 2):
        out.append(
            "    item [%d]:\n"
            '        class = "IntervalTier" \n'
            '        name = "%s" \n'
            "        xmin = 0 \n"
            "        xmax = %s \n"
            "        intervals: size = %d \n" % (n, name, xmax, len(items))
        )
        for i, (a, b, text) in enumerate(items, 1):
            out.append('        intervals [%d]:\n            xmin = %s \n            xmax = %s \n'
                       '            text = "%s" \n' % (i, num(a), num(b), text.replace('"', '""')))
    return "".join(out)


def praat_build_script(g, save_path):
    """A Praat script that builds the same grid with Praat's commands and saves it."""
    r = repr
    out = [
        "# Made by gen_corpus.py: builds one benchmark grid item by item.\n",
        'Text writing preferences: "try ASCII, then UTF-16"\n',
        'Create TextGrid: 0, %s, "%s", "SYLL"\n' % (r(g.xmax), " ".join(TIER_NAMES)),
    ]
    for t in g.syll:
        out.append('Insert point: 1, %s, ""\n' % r(t))
    for n, (name, items) in enumerate(g.interval_tiers(), 2):
        for a, _, _ in items[1:]:
            out.append("Insert boundary: %d, %s\n" % (n, r(a)))
        for i, (_, _, text) in enumerate(items, 1):
            if text:
                out.append('Set interval text: %d, %d, "%s"\n' % (n, i, text))
    out.append('Save as text file: "%s"\n' % save_path)
    return "".join(out)


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def write_typical(out_dir, count, seed):
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random("typical:%d" % seed)
    grids = []
    for i in range(1, count + 1):
        g = typical_grid(rng)
        write(os.path.join(out_dir, "r%05d.TextGrid" % i), textgrid_text(g))
        grids.append(g)
    return grids


def write_long(path, items, seed):
    d = os.path.dirname(path)
    if d:
        os.makedirs(d, exist_ok=True)
    g = long_grid(random.Random("long:%d:%d" % (seed, items)), items)
    write(path, textgrid_text(g))
    return g


LONG_SIZES = (("long1k", 1_000), ("long10k", 10_000), ("long100k", 100_000), ("long1m", 1_000_000))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("mode", choices=("typical", "long", "all"))
    p.add_argument("--out", required=True, help="folder (typical, all) or file (long)")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--count", type=int, default=2000, help="typical: number of files")
    p.add_argument("--items", type=int, default=1000, help="long: items in all five tiers")
    p.add_argument("--typical", type=int, default=2000, help="all: number of typical files")
    p.add_argument("--praat-script", help="also write a Praat script that builds the grid")
    p.add_argument("--praat-save", help="where that script saves its grid")
    a = p.parse_args()

    if a.mode == "typical":
        grids = write_typical(a.out, a.count, a.seed)
        last = grids[-1]
    elif a.mode == "long":
        last = write_long(a.out, a.items, a.seed)
    else:
        write_typical(os.path.join(a.out, "typical"), a.typical, a.seed)
        for name, items in LONG_SIZES:
            write_long(os.path.join(a.out, name, "recording.TextGrid"), items, a.seed)
        last = None
    if a.praat_script:
        if last is None or not a.praat_save:
            sys.exit("gen_corpus.py: --praat-script needs typical or long mode and --praat-save")
        write(a.praat_script, praat_build_script(last, os.path.abspath(a.praat_save)))


if __name__ == "__main__":
    main()
