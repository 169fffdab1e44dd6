#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares two builds of talvex-cli beyond the table and the log (bench/compare_builds.sh):
for every folder below CORPUS that holds TextGrid files, the --check output, the report page
with the events table, and the agreement tables and page of each folder against the next one,
each on one thread and on two (--jobs). Exit statuses, standard output and standard error and
every file written are compared, with the folders' paths replaced. With --strip-code, a page's
script, style and JSON data elements are left out of the comparison: a change to the page's
code changes them without changing what the page shows (for that, bench/compare_drawn.sh).

    compare_outputs.py CLI_A CLI_B CORPUS [--strip-code]

Prints each command line whose results differ, then the count; exits with 1 when one does.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

a, b, corpus = sys.argv[1:4]
strip = '--strip-code' in sys.argv
tmp = tempfile.mkdtemp()

def norm(data, dirs):
    for d in dirs:
        data = data.replace(d.encode(), b'DIR')
    data = data.replace(tmp.encode(), b'TMP')
    if strip:
        data = re.sub(rb'<script>.*?</script>', b'<script>CODE</script>', data, flags=re.S)
        data = re.sub(rb'<style>.*?</style>', b'<style>CODE</style>', data, flags=re.S)
        data = re.sub(rb'(<script type="application/json" id="(?:d\d+|scheme)">).*?</script>', rb'\1DATA</script>', data, flags=re.S)
    return data

def run(cli, args, dirs, outputs):
    for o in outputs:
        for f in os.listdir(tmp):
            if f.startswith(o):
                os.remove(os.path.join(tmp, f))
    p = subprocess.run([cli] + args, capture_output=True)
    h = hashlib.md5()
    h.update(str(p.returncode).encode() + b'\n' + norm(p.stdout, dirs) + b'\n' + norm(p.stderr, dirs))
    for f in sorted(os.listdir(tmp)):
        if any(f.startswith(o) for o in outputs):
            h.update(f.encode() + norm(open(os.path.join(tmp, f), 'rb').read(), dirs))
    return h.hexdigest()

folders = sorted(os.path.join(r, '') for r, ds, fs in os.walk(corpus)
                 if any(f.endswith('.TextGrid') for f in fs))
cases = []
for jobs in ('1', '2'):
    for d in folders:
        cases.append((['--check', '--jobs', jobs, d], [d], []))
        cases.append((['--jobs', jobs, '--report', tmp + '/page.html', '--events', tmp + '/events.csv', d],
                      [d], ['page.html', 'events.csv']))
    for i in range(len(folders) - 1):
        x, y = folders[i], folders[i + 1]
        cases.append((['--agreement', tmp + '/agr.csv', '--report', tmp + '/agr.html', '--bootstrap', '20',
                       '--jobs', jobs, x, y], [x, y], ['agr']))
differ = 0
for args, dirs, outputs in cases:
    ra = run(a, args, dirs, outputs)
    rb = run(b, args, dirs, outputs)
    if ra != rb:
        differ += 1
        print('differs:', ' '.join(args))
print(len(cases), 'runs,', differ, 'differ')
shutil.rmtree(tmp)
sys.exit(1 if differ else 0)
