#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Takes the guide's screenshots of the window program on a virtual display: a run over the
responses, the Corpus menu opened, a check's findings, a stopped run's status line and the
Compare annotators dialog.
Drives the program through the accessibility bus as window_accessibility_test.py does; needs
ImageMagick's import and xdotool. Not a test: the pictures are for a look by eye.

    xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- \\
        python3 window_screenshots.py TALVEX OUT_DIR DATA_FILE...
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import window_accessibility_test as bus


def window_id(title):
    found = bus.wait_for("the window " + title, lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", title],
        capture_output=True, text=True, check=False).stdout.split())
    return found[-1]


def shoot(title, path):
    time.sleep(0.7)  # let the toolkit paint
    subprocess.run(["import", "-window", window_id(title), path], check=True)
    print("wrote", path)


def shoot_screen(path):
    time.sleep(0.7)
    subprocess.run(["import", "-window", "root", "-trim", "+repage", path], check=True)
    print("wrote", path)


def start(program, folder):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    window = subprocess.Popen([program, folder], env=env)
    app = bus.wait_for("the program", bus.application)
    return window, app


def main():
    program, out, data = sys.argv[1], sys.argv[2], sys.argv[3:]
    work = tempfile.mkdtemp(prefix="talvex-shots-")
    try:
        good = os.path.join(work, "responses")
        broken = os.path.join(work, "broken")
        for folder in (good, broken):
            os.makedirs(folder)
            for path in data:
                shutil.copy(path, folder)
        # One response cut off halfway (as a copy that broke off), and a name a run skips.
        with open(data[-1], "rb") as source:
            text = source.read()
        with open(os.path.join(broken, "s06.TextGrid"), "wb") as damaged:
            damaged.write(text[:len(text) // 2])
        shutil.copy(data[0], os.path.join(broken, "s07.textgrid"))

        window, app = start(program, good)
        try:
            bus.click(bus.wait_for("the start button", lambda: bus.find(
                app, "push button", "Start processing")))
            status = bus.find(app, "filler", "Status line")
            bus.wait_for("the run's end", lambda: bus.find(status, "label", prefix="Done"))
            shoot("^Talvex Calculator$", os.path.join(out, "talvex-window.png"))
        finally:
            window.terminate()
            window.wait(10)

        window, app = start(program, broken)
        try:
            corpus = bus.wait_for("Corpus", lambda: bus.find(app, "menu item", "Corpus"))
            bus.click(corpus)
            shoot_screen(os.path.join(out, "window-menu.png"))
            bus.click(bus.find(corpus, "menu item", "Check folder"))
            bus.wait_for("the summary", lambda: bus.find(app, "label", prefix="Checked "))
            shoot("^Check of ", os.path.join(out, "window-check.png"))
            bus.click(bus.find(app, "push button", "Close the findings"))
            bus.click(bus.find(app, "push button", "Start processing"))
            status = bus.find(app, "filler", "Status line")
            bus.wait_for("the stopped run", lambda: bus.find(status, "label", prefix="STOPPED")
                         or bus.find(status, "label", prefix="Done"))
            shoot("^Talvex Calculator$", os.path.join(out, "window-stopped.png"))

            bus.click(corpus)
            bus.click(bus.wait_for("Compare annotators", lambda: bus.find(
                corpus, "menu item", "Compare annotators…")))
            dialog = bus.wait_for("the dialog", lambda: bus.find(app, "dialog",
                                                                 "Compare annotators"))
            for name, value in (("Folder A, the first annotator's files", good),
                                ("Folder B, the second annotator's files", broken),
                                ("The agreement table to write",
                                 os.path.join(work, "agreement.csv")),
                                ("The agreement page to write and open",
                                 os.path.join(work, "agreement.html"))):
                bus.find(dialog, "text", name).queryEditableText().setTextContents(value)
            shoot("^Compare annotators$", os.path.join(out, "window-agreement.png"))
        finally:
            window.terminate()
            window.wait(10)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
