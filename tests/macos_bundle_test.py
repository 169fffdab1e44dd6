#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the files of the window program's macOS bundle, made on every platform
(cmake/MacBundle.cmake): the Info.plist names the program, the project's version and the
AppStream identifier, and talvex.icns, read back with icns2png (libicns), holds the icon at
every size it was drawn at, each of them a square PNG of that size.

    macos_bundle_test.py --plist PLIST --version VERSION --metainfo METAINFO
                         [--icns ICNS --sizes 16,32,...]

Exits with 77 (CTest's skip) when the Info.plist is right but the icon was not made or
icns2png is not installed.
"""

import argparse
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIP = 77


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--plist", required=True)
    p.add_argument("--icns", help="the icon; without it, only the Info.plist is checked")
    p.add_argument("--version", required=True)
    p.add_argument("--metainfo", required=True)
    p.add_argument("--sizes", help="the sizes the icon was drawn at: 16,32,...")
    a = p.parse_args()
    faults = []

    with open(a.plist, "rb") as f:
        plist = plistlib.load(f, fmt=plistlib.FMT_XML)
    identifier = ET.parse(a.metainfo).getroot().findtext("id")
    expected = {
        "CFBundleName": "Talvex Calculator",
        "CFBundleDisplayName": "Talvex Calculator",
        "CFBundleExecutable": "talvex",
        "CFBundleIdentifier": identifier,
        "CFBundleShortVersionString": a.version,
        "CFBundleVersion": a.version,
        "CFBundlePackageType": "APPL",
        "CFBundleIconFile": "talvex.icns",
        "NSHighResolutionCapable": True,
    }
    for key, value in expected.items():
        if plist.get(key) != value:
            faults.append("Info.plist: %s is %r, not %r" % (key, plist.get(key), value))
    for key, value in plist.items():
        if isinstance(value, str) and "@" in value:
            faults.append("Info.plist: %s is left unfilled: %r" % (key, value))

    icon_checked = a.icns is not None and shutil.which("icns2png") is not None
    listed = check_icon(a.icns, a.sizes, faults) if icon_checked else []

    for fault in faults:
        print(fault)
    print("Info.plist: %s %s (%s); talvex.icns: %s" % (
        plist.get("CFBundleName"), plist.get("CFBundleShortVersionString"),
        plist.get("CFBundleIdentifier"),
        ", ".join(str(s) for s in listed) if icon_checked
        else "not made (rsvg-convert, png2icns) or not read (icns2png)"))
    if faults:
        return 1
    return 0 if icon_checked else SKIP


def check_icon(icns, size_list, faults):
    """Reads the icon back: its listed sizes, and each extracted PNG; returns the sizes."""
    listing = subprocess.run(["icns2png", "-l", icns], stdout=subprocess.PIPE, check=True,
                             encoding="utf-8").stdout
    listed = sorted({int(n) for n in re.findall(r"'\w{4}' (\d+)x\1 32-bit icon", listing)})
    sizes = sorted(int(n) for n in size_list.split(","))
    if listed != sizes:
        faults.append("%s lists the sizes %s, not %s:\n%s" % (icns, listed, sizes, listing))
    with tempfile.TemporaryDirectory(prefix="talvex-icns-") as out:
        shutil.copy(icns, out)
        copy = os.path.join(out, os.path.basename(icns))
        subprocess.run(["icns2png", "-x", "-d", "32", "-o", out, copy], check=True,
                       stdout=subprocess.DEVNULL)
        extracted = {}
        for name in os.listdir(out):
            if name.endswith(".png"):
                with open(os.path.join(out, name), "rb") as f:
                    head = f.read(24)
                if head[:8] != b"\x89PNG\r\n\x1a\n":
                    faults.append("%s is not a PNG" % name)
                    continue
                width, height = struct.unpack(">II", head[16:24])
                if width != height:
                    faults.append("%s is %dx%d" % (name, width, height))
                extracted[width] = name
        if sorted(extracted) != sizes:
            faults.append("the icons read back are %s, not %s" % (sorted(extracted), sizes))
    return listed


if __name__ == "__main__":
    sys.exit(main())
