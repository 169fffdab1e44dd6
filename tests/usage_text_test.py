#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a manual page and the user guide against the help that the program itself shows,
so that neither drifts from it: the options are read out of `PROGRAM --help`
(its usage lines and its option list: the lines that begin with two blanks and "-"), and then

  - the manual page's SYNOPSIS names every option with its arguments, and no other option;
  - its OPTIONS list has one entry per option of the help, written as the help writes it
    ("-h, --help", "--report FILE"), and no other;
  - every usage line of the program that it or the guide quotes ("usage: talvex-cli ...")
    is the help's first;
  - the guide names every long option with its arguments.

    usage_text_test.py --program PROGRAM --man PAGE --guide GUIDE

Prints every difference and exits with 1 when there is one.
"""

import argparse
import re
import subprocess
import sys


class Option:
    """One entry of the help's option list: its names ("-h", "--help") and argument words."""

    def __init__(self, spec):
        self.spec = spec
        self.names = []
        self.arguments = []
        for form in spec.split(", "):
            words = form.split()
            self.names.append(words[0])
            self.arguments = words[1:] or self.arguments

    def forms(self):
        """Each name with the arguments after it: "--report FILE"."""
        return [" ".join([name] + self.arguments) for name in self.names]


def help_text(program):
    return subprocess.run([program, "--help"], stdout=subprocess.PIPE, check=True,
                          encoding="utf-8").stdout


def usage_lines(text):
    """The help's usage lines, each without "usage:" and leading blanks."""
    lines = []
    for line in text.split("\n"):
        if not line.strip():
            break
        lines.append(re.sub(r"^(usage:)?\s*", "", line))
    return lines


def help_options(text):
    """The entries of the help's option list, in order."""
    # An entry: two blanks, the option, two or more blanks, its description (or, for a long
    # option, the end of the line); continuation lines begin with more blanks.
    return [Option(m.group(1)) for m in re.finditer(r"^  (-\S*(?:,? \S+)*?)(?:  +\S.*)?$",
                                                     text, re.M)]


def roff_escapes(text):
    for escape, plain in ((r"\-", "-"), (r"\(dq", '"'), (r"\(aq", "'"), (r"\(ha", "^"),
                          (r"\&", ""), (r"\e", "\\")):
        text = text.replace(escape, plain)
    return re.sub(r"\\f[BIRP]", "", text)


def roff_arguments(text):
    """A macro's arguments: blank-separated, a double-quoted one may hold blanks."""
    return [a if q == "" else q for q, a in re.findall(r'"([^"]*)"|(\S+)', text)]


def man_sections(page):
    """The page as plain text, per section: lists of lines, where a break macro (.br, .TP,
    .PP, ...) ends a line. Also returns the tags of the .TP entries per section."""
    sections = {}
    tags = {}
    section = None
    current = []
    tag_next = False

    def flush():
        if section is not None and current:
            sections[section].append(" ".join(current))
        current.clear()

    for raw in open(page, encoding="utf-8").read().split("\n"):
        if raw.startswith('.\\"'):
            continue
        macro, _, rest = raw.partition(" ") if raw.startswith(".") else ("", "", raw)
        if macro == ".SH":
            flush()
            section = " ".join(roff_arguments(rest))
            sections[section] = []
            tags[section] = []
            continue
        if macro in (".br", ".PP", ".IP", ".RS", ".RE", ".nf", ".fi", ".TP", ".LP", ".P"):
            flush()
            tag_next = macro == ".TP"
            continue
        if macro in (".B", ".I"):
            words = " ".join(roff_arguments(rest))
        elif macro in (".BR", ".RB", ".IR", ".RI", ".BI", ".IB"):
            words = "".join(roff_arguments(rest))
        elif macro == "":
            words = rest
        else:
            continue
        words = roff_escapes(words)
        if tag_next:
            flush()
            tags[section].append(words)
            tag_next = False
            continue
        current.append(words)
    flush()
    return sections, tags


def options_in(text):
    """The options an option-bearing text names: words beginning with "-" (a lone "-" and
    "--" included), with brackets and bars taken off."""
    return {w for w in re.findall(r"(?<![\w-])(-[-\w]*)", text) if w not in ("-",)}


def named_with_arguments(text, form):
    """form ("--report FILE") stands in text as words of their own."""
    return re.search(r"(?<![\w-])" + re.escape(form).replace(r"\ ", r"\s+") + r"(?![\w-])",
                     text) is not None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--man", required=True)
    p.add_argument("--guide", required=True)
    a = p.parse_args()

    text = help_text(a.program)
    usage = usage_lines(text)
    options = help_options(text)
    names = {name for option in options for name in option.names}
    faults = []
    if not usage or not options:
        faults.append("the help holds no usage line or no option list:\n" + text)
    for name in options_in(" ".join(usage)) - names:
        faults.append("the help's usage names %s, its option list does not" % name)

    sections, tags = man_sections(a.man)
    synopsis = " ".join(sections.get("SYNOPSIS", []))
    for option in options:
        for form in option.forms():
            if not named_with_arguments(synopsis, form):
                faults.append("%s: the SYNOPSIS does not name %s" % (a.man, form))
    for name in options_in(synopsis) - names:
        faults.append("%s: the SYNOPSIS names %s, which the help does not" % (a.man, name))
    option_tags = [tag for tag in tags.get("OPTIONS", []) if tag.startswith("-")]
    specs = [option.spec for option in options]
    for spec in specs:
        if spec not in option_tags:
            faults.append("%s: OPTIONS has no entry %r (it has %r)" % (a.man, spec, option_tags))
    for tag in option_tags:
        if tag not in specs:
            faults.append("%s: OPTIONS has an entry %r that the help lacks" % (a.man, tag))

    quoted = usage[0]
    # The program's usage lines as quoted: "usage: talvex-cli ..." is not one of talvex's. A
    # quote is the first usage line, or the lines a usage error shows (all but the help's own
    # -h/-V line), which a page may run together.
    quoted_usage = r"usage: (" + re.escape(quoted.split()[0]) + r"(?![\w-])[^\n`]*)"
    error_usage = [line for line in usage if "--help" not in line]
    def is_usage(found):
        return found.strip() == quoted or found.split() == " ".join(error_usage).split()
    man_text = "\n".join(line for lines in sections.values() for line in lines)
    for found in re.findall(quoted_usage, man_text):
        if not is_usage(found):
            faults.append("%s quotes the usage line %r, the help's is %r" % (a.man, found, quoted))

    guide = open(a.guide, encoding="utf-8").read()
    for found in re.findall(quoted_usage, guide):
        if not is_usage(found):
            faults.append("%s quotes the usage line %r, the help's is %r" % (a.guide, found,
                                                                               quoted))
    for option in options:
        for form in option.forms():
            if form.startswith("--") and form != "--" and not named_with_arguments(guide, form):
                faults.append("%s does not name %s" % (a.guide, form))

    for fault in faults:
        print(fault)
    print("%d options in the help (%s); %d differences" % (len(options), ", ".join(specs),
                                                           len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
