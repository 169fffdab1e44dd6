#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that every file of the project names its licence.

A file passes when an `SPDX-License-Identifier:` line stands in its first lines, or when a path
pattern of REUSE.toml covers it (files that cannot hold a comment: TextGrid files written by
Praat, pictures, checksum lists). The files are those git knows (tracked, or new and not
ignored), or, outside a git checkout, every file outside .git and build*/ folders.

Debian 12's `reuse` (1.1) predates REUSE.toml, so this small check stands in for `reuse lint`.
Prints each file that names no licence, and exits with 1 if there is one.
"""

import os
import re
import subprocess
import sys
import tomllib

HEAD_LINES = 5
# The licence text itself, which carries no identifier line.
LICENCE_FILES = {"LICENSE"}


def project_files(root):
    try:
        listing = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout
        names = [name.decode() for name in listing.split(b"\0") if name]
        # A file removed from the working tree but not yet from the index is not there to read.
        return sorted(name for name in names if os.path.isfile(os.path.join(root, name)))
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = [d for d in subfolders
                             if d != ".git" and not (folder == root and d.startswith("build"))]
            names += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return sorted(names)


def glob_to_regex(pattern):
    """REUSE.toml's globs: `**` crosses folders, `*` stays within one name."""
    parts = []
    i = 0
    while i < len(pattern):
        if pattern.startswith("**/", i):
            parts.append("(?:.*/)?")
            i += 3
        elif pattern.startswith("**", i):
            parts.append(".*")
            i += 2
        elif pattern[i] == "*":
            parts.append("[^/]*")
            i += 1
        else:
            parts.append(re.escape(pattern[i]))
            i += 1
    return re.compile("".join(parts) + r"\Z")


def annotated_patterns(root):
    path = os.path.join(root, "REUSE.toml")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        config = tomllib.load(f)
    patterns = []
    for annotation in config.get("annotations", []):
        if not annotation.get("SPDX-License-Identifier"):
            continue
        paths = annotation.get("path", [])
        patterns += [glob_to_regex(p) for p in ([paths] if isinstance(paths, str) else paths)]
    return patterns


def names_licence(path):
    with open(path, "rb") as f:
        head = b"".join(f.readline() for _ in range(HEAD_LINES))
    return re.search(rb"SPDX-License-Identifier: *[A-Za-z0-9]", head) is not None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    patterns = annotated_patterns(root)
    missing = []
    files = project_files(root)
    for name in files:
        if name in LICENCE_FILES or any(p.match(name) for p in patterns):
            continue
        if not names_licence(os.path.join(root, name)):
            missing.append(name)
    for name in missing:
        print(f"{name}: no SPDX-License-Identifier line in its first {HEAD_LINES} lines, "
              "and REUSE.toml does not cover it")
    print(f"{len(files) - len(missing)} of {len(files)} files name their licence")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
