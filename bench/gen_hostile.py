#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes hostile variants of TextGrid files, one per folder, for comparing two builds of
talvex-cli (bench/compare_builds.sh): cut files, broken and odd times, lost or renamed tiers,
wrong kinds, odd labels (a"S", digits of other scripts, quotes), invalid UTF-8, Latin-1,
UTF-16 with and without a byte-order mark, every line end the reader knows and "***" lines.
The output depends on the seed and the base files alone.

    gen_hostile.py OUT_DIR COUNT SEED BASE_FILE...
        OUT_DIR/h00000/f00000.TextGrid ...: COUNT folders of one file each
"""
import os, random, sys

out, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
bases = []
for p in sys.argv[4:]:
    b = open(p, 'rb').read()
    if b.startswith(b'\xff\xfe') or b.startswith(b'\xfe\xff'):
        b = b.decode('utf-16').encode('utf-8')
    bases.append(b)
rng = random.Random(seed)

ODD_LABELS = [b'a"S"', b'"S"', b'S', b's', b' S', b'S2', b'""S""', b'e', b'E-2', b'e+-', b'-', b'+',
              b'e\xd9\xa3', b'e-\xef\xbc\x93', b'e\xc2\xb2', b'\xc3\xa9e', b'e-12', b'silent dm',
              b'soundingfp', b'RPST', b'SCRPRFST', b'RPRP', b'noise', b'', b'  e-1  ', b'e"x',
              b'"', b'""', b'e-\xe2\x80\xa8', b'\xff\xfe', b'\xc0\xaf', b'\xed\xa0\x80', b'e\t',
              b'***', b'dm\x0bsilent', b'fp\r', b'E+1', b'e-0', b'\xe2\x80\x83e-2\xe2\x80\x83']
ODD_TIMES = [b'abc', b'', b'1e400', b'-1e400', b'1e-400', b'nan', b'inf', b'+1.5', b'.5', b'5.',
             b'.', b'1_000', b'0x10', b'1.5.2', b'  2.5  ', b'-0', b'1e', b'1e+', b'\xd9\xa3',
             b'3 = 4', b'1E5', b'00000.5', b'9' * 400, b'0.' + b'0' * 400 + b'1']
ENDS = [b'\n', b'\r\n', b'\r', b'\x0b', b'\x0c', b'\x1c', b'\x1d', b'\x1e', b'\xc2\x85',
        b'\xe2\x80\xa8', b'\xe2\x80\xa9']


def mutate(b):
    lines = b.split(b'\n')
    kind = rng.randrange(16)
    n = rng.randrange(1, 4)
    for _ in range(n):
        if not lines: lines = [b""]
        k = rng.randrange(len(lines))
        L = lines[k]
        if kind == 0:  # cut the file
            b2 = b'\n'.join(lines)
            return b2[:rng.randrange(len(b2) + 1)]
        if kind == 1 and b'=' in L and (b'xmin' in L or b'xmax' in L or b'number' in L):
            lines[k] = L.split(b'=')[0] + b'= ' + rng.choice(ODD_TIMES) + b' '
        elif kind == 2 and b'text =' in L or kind == 2 and b'mark =' in L:
            lines[k] = L.split(b'=')[0] + b'= "' + rng.choice(ODD_LABELS) + b'" '
        elif kind == 3 and b'name = ' in L:
            lines[k] = rng.choice([b'', L.replace(b'"', b"'"), L.lower(), L + b'2', b'***'])
        elif kind == 4 and (b'intervals' in L or b'points' in L):
            lines[k] = rng.choice([L.replace(b'intervals', b'points'), L.replace(b'points', b'intervals'),
                                   L.replace(b'size = ', b'size = 1'), L.replace(b'intervals', b'Intervals')])
        elif kind == 5:
            del lines[k]
        elif kind == 6:
            lines.insert(k, rng.choice([b'***', b'', b'text = "x"', b'intervals [1]:', b'points [1]:',
                                        b'name = "SENT"', b'\xff\xfe\x00']))
        elif kind == 7:
            pos = rng.randrange(len(L) + 1)
            lines[k] = L[:pos] + rng.choice([b'\xff', b'\xc3', b'\xe2\x80', b'\x00', b'\xc0\x80',
                                             b'\xf4\x90\x80\x80', b'\xed\xbf\xbf', b'"']) + L[pos:]
        elif kind == 8 and b'text =' in L:
            lines[k] = L + b'\n' + b'more"'  # a label across lines
        elif kind == 9:
            j = rng.randrange(len(lines))
            lines[k], lines[j] = lines[j], lines[k]
    b = b'\n'.join(lines)
    if kind == 10:
        end = rng.choice(ENDS)
        b = b.replace(b'\n', end)
    elif kind == 11:
        t = b.decode('utf-8', 'replace')
        b = rng.choice([b'\xff\xfe' + t.encode('utf-16-le'), b'\xfe\xff' + t.encode('utf-16-be'),
                        t.encode('utf-16-le'), b'\xef\xbb\xbf' + b])
        if rng.random() < 0.3:
            b = b[:rng.randrange(len(b) + 1)]
    elif kind == 12:
        b = b.replace(b'"', b'\xe9', rng.randrange(1, 50))  # Latin-1
    elif kind == 13:
        b = bytes(c if rng.random() > 0.002 else rng.randrange(256) for c in b)
    elif kind == 14:
        # Mixed line ends
        parts = b.split(b'\n')
        b = b''.join(p + rng.choice(ENDS) for p in parts)
    elif kind == 15:
        b = rng.choice([b'', b'\n', b'\xff\xfe', b'\xef\xbb\xbf', b'***\n' + b, b + b'\n***\n'])
    return b


os.makedirs(out, exist_ok=True)
for i in range(count):
    b = rng.choice(bases)
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        b = mutate(b)
    d = os.path.join(out, 'h%05d' % i)
    os.makedirs(d, exist_ok=True)
    open(os.path.join(d, 'f%05d.TextGrid' % i), 'wb').write(b)
