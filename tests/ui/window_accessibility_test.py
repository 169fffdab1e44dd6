#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Drives the real window program through the accessibility bus (AT-SPI), as a screen reader
sees it: opens the Corpus menu, runs the check from it and reads its summary, runs the folder
with the start button and reads the status line. Needs a display and a session bus:

    xvfb-run -a dbus-run-session -- python3 window_accessibility_test.py TALVEX DATA_FILE...

The data files are copied into a fresh folder that is given to the program. Exits with 77 when
pyatspi is missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError:
    print("pyatspi is not installed")
    sys.exit(77)

# Generous: the sanitizer build on a loaded machine starts and runs slowly.
TIMEOUT = 60.0


def wait_for(what, find):
    """Polls find until it gives something; fails after TIMEOUT seconds."""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    sys.exit("not seen within %d s: %s" % (TIMEOUT, what))


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def find(root, role, name=None, prefix=None):
    for node in walk(root):
        try:
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if prefix is not None and not node.name.startswith(prefix):
                continue
            return node
        except Exception:  # a node that went away while walking
            continue
    return None


def click(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("click", "press", "Press", "activate", "Toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "talvex":
            return app
    return None


def main():
    program, data = sys.argv[1], sys.argv[2:]
    folder = tempfile.mkdtemp(prefix="talvex-a11y-")
    try:
        for path in data:
            shutil.copy(path, folder)
        # A name a run skips, which the status line counts.
        shutil.copy(data[0], os.path.join(folder, "skipped.textgrid"))
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        window = subprocess.Popen([program, folder], env=env)
        try:
            app = wait_for("the program on the accessibility bus", application)
            status_line = wait_for("the status line", lambda: find(app, "filler", "Status line"))

            corpus = wait_for("the Corpus menu", lambda: find(app, "menu item", "Corpus"))
            click(corpus)
            check = wait_for("Check folder", lambda: find(corpus, "menu item", "Check folder"))
            click(check)
            summary = wait_for("the check's summary",
                               lambda: find(app, "label", prefix="Checked "))
            print("check:", summary.name)
            if not summary.name.startswith("Checked %d data files: 0 would stop a run" % len(data)):
                sys.exit("unexpected summary: " + summary.name)
            findings = wait_for("the findings list",
                                lambda: find(app, "tree table", "Findings of the check")
                                or find(app, "table", "Findings of the check")
                                or find(app, "tree", "Findings of the check"))
            print("findings list:", findings.getRoleName(), findings.childCount, "children")
            click(wait_for("the findings' Close", lambda: find(app, "push button",
                                                               "Close the findings")))

            start = wait_for("Start processing",
                             lambda: find(app, "push button", "Start processing"))
            click(start)
            done = wait_for("the run's status",
                            lambda: find(status_line, "label", prefix="Done: "))
            print("status:", done.name)
            expected = "Done: %d of %d data files analysed." % (len(data), len(data))
            if (not done.name.startswith(expected) or "measures.csv, %d rows." % len(data)
                    not in done.name or "1 name skipped" not in done.name):
                sys.exit("unexpected status: " + done.name)
            if find(status_line, "push button", "Open the folder of the table") is None:
                sys.exit("no button that opens the table's folder")
            with open(os.path.join(folder, "measures.csv"), encoding="utf-8") as table:
                rows = len(table.read().splitlines()) - 1
            if rows != len(data):
                sys.exit("measures.csv holds %d rows" % rows)
        finally:
            window.terminate()
            window.wait(10)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
