# SPDX-License-Identifier: MIT
# make_agreement_examples.praat
#
# Builds the worked example of agreement between annotators: three short responses,
# r01 ... r03, annotated by annotator A (folder A), again by annotator B (folder B), and by a
# third annotator C (folder C).
#
# Run from the repository root:
#
#     praat_nogui --run examples/agreement/make_agreement_examples.praat
#
# (Praat resolves the relative file names below against the folder of this script.)
#
# B's annotation is A's with the kinds of difference two annotators make:
#   r01  a syllable 30 ms later (within the 50 ms tolerance) and one 80 ms later (not within),
#        a syllable missed and one added; the end of a sounding stretch 120 ms later; a filled
#        pause heard as silent; an AS-unit with errors marked error-free; a repeat marked as a
#        reformulation
#   r02  two AS-units that meet in the pause (at 5.03 s) instead of ending at 4.83 s and
#        starting at 5.52 s; a sentence not marked; a stutter added
#   r03  the same in both folders
# C's annotation is A's with fewer differences:
#   r01  a syllable 20 ms earlier; the filled pause ends 60 ms later
#   r02  the DM stretch heard as a filled pause; a syllable added at 8.0 s
#   r03  the second silent pause ends 100 ms later
# All times are in milliseconds.

procedure setInterval: .tier, .a, .b, .label$
	nocheck Insert boundary: .tier, .a
	nocheck Insert boundary: .tier, .b
	.i = Get interval at time: .tier, (.a + .b) / 2
	Set interval text: .tier, .i, .label$
endproc

# Moves the boundary at time .from of an interval tier to .to, keeping both labels.
procedure moveBoundary: .tier, .from, .to
	.left = Get interval at time: .tier, .from - 0.0005
	.right = .left + 1
	.leftLabel$ = Get label of interval: .tier, .left
	.rightLabel$ = Get label of interval: .tier, .right
	Remove boundary at time: .tier, .from
	Insert boundary: .tier, .to
	Set interval text: .tier, .left, .leftLabel$
	Set interval text: .tier, .right, .rightLabel$
endproc

procedure movePoint: .tier, .from, .to
	.i = Get nearest index from time: .tier, .from
	Remove point: .tier, .i
	Insert point: .tier, .to, ""
endproc

procedure relabel: .tier, .time, .label$
	.i = Get interval at time: .tier, .time
	Set interval text: .tier, .i, .label$
endproc

procedure syllables: .times$
	.rest$ = .times$ + " "
	while length (.rest$) > 1
		.space = index (.rest$, " ")
		Insert point: 1, number (left$ (.rest$, .space - 1)), ""
		.rest$ = mid$ (.rest$, .space + 1, 10000)
	endwhile
endproc

procedure save: .folder$, .name$
	Save as text file: .folder$ + "/" + .name$ + ".TextGrid"
endproc

# Saves annotator C's version of the selected TextGrid (A's), made by the changes of
# procedure changesOfC, and selects A's again.
procedure saveC: .name$
	.a = selected ("TextGrid")
	Copy: .name$ + "c"
	@changesOfC: .name$
	@save: "C", .name$
	Remove
	selectObject: .a
endproc

procedure changesOfC: .name$
	if .name$ = "r01"
		@movePoint: 1, 3.25, 3.23
		@moveBoundary: 2, 5.3, 5.36
	elsif .name$ = "r02"
		@relabel: 2, 3.0, "fp"
		Insert point: 1, 8.0, ""
	else
		@moveBoundary: 2, 2.8, 2.9
	endif
endproc

# ---- r01
Create TextGrid: 0, 8, "SYLL PAUS ASUN DYSF SENT", "SYLL"
@syllables: "0.75 0.98 1.2 1.45 1.7 1.96 2.2 3.25 3.5 3.72 3.98 4.22 4.5 4.75 5.45 5.7 5.95 6.2 6.48 6.75 7"
@setInterval: 2, 0, 0.6, "silent"
@setInterval: 2, 0.6, 2.4, "sounding"
@setInterval: 2, 2.4, 3.1, "silent"
@setInterval: 2, 3.1, 4.9, "sounding"
@setInterval: 2, 4.9, 5.3, "fp"
@setInterval: 2, 5.3, 7.2, "sounding"
@setInterval: 2, 7.2, 8, "silent"
@setInterval: 3, 0.62, 4.88, "e-2"
@setInterval: 3, 5.32, 7.18, "e+"
@setInterval: 4, 1.2, 1.7, "RP"
@setInterval: 4, 5.7, 6.2, "SC"
@setInterval: 5, 0.62, 4.88, "S"
@setInterval: 5, 5.32, 7.18, "S"
@save: "A", "r01"
@saveC: "r01"
@movePoint: 1, 3.5, 3.53
@movePoint: 1, 6.2, 6.28
.i = Get nearest index from time: 1, 1.96
Remove point: 1, .i
Insert point: 1, 4.85, ""
@moveBoundary: 2, 2.4, 2.52
@relabel: 2, 5.1, "silent"
@relabel: 3, 6, "e-"
@relabel: 4, 1.5, "RF"
@save: "B", "r01"
Remove

# ---- r02
Create TextGrid: 0, 9.5, "SYLL PAUS ASUN DYSF SENT", "SYLL"
@syllables: "0.55 0.8 1.02 1.3 1.55 1.8 2.05 2.3 2.6 3.4 3.66 3.9 4.15 4.42 4.7 5.6 5.85 6.1 6.35 6.6 6.85 7.1 7.4 7.7 8.4 8.65 8.9"
@setInterval: 2, 0, 0.45, "silent"
@setInterval: 2, 0.45, 2.75, "sounding"
@setInterval: 2, 2.75, 3.3, "dm"
@setInterval: 2, 3.3, 4.85, "sounding"
@setInterval: 2, 4.85, 5.5, "silent"
@setInterval: 2, 5.5, 7.85, "sounding"
@setInterval: 2, 7.85, 8.3, "fp"
@setInterval: 2, 8.3, 9.05, "sounding"
@setInterval: 2, 9.05, 9.5, "silent"
@setInterval: 3, 0.47, 2.73, "e-1"
@setInterval: 3, 3.32, 4.83, "e+"
@setInterval: 3, 5.52, 9.03, "e-2"
@setInterval: 4, 3.4, 3.9, "SC"
@setInterval: 4, 6.1, 6.6, "RP"
@setInterval: 5, 0.47, 4.83, "S"
@setInterval: 5, 5.52, 9.03, "S"
@save: "A", "r02"
@saveC: "r02"
@moveBoundary: 3, 4.83, 5.03
Remove boundary at time: 3, 5.52
@relabel: 3, 5.3, "e-2"
@relabel: 5, 7, ""
@setInterval: 4, 8.4, 8.65, "ST"
@save: "B", "r02"
Remove

# ---- r03
Create TextGrid: 0, 6, "SYLL PAUS ASUN DYSF SENT", "SYLL"
@syllables: "0.6 0.85 1.1 1.4 1.65 1.9 2.95 3.2 3.45 3.7 3.95 4.2 4.45 4.7 4.95"
@setInterval: 2, 0, 0.5, "silent"
@setInterval: 2, 0.5, 2.1, "sounding"
@setInterval: 2, 2.1, 2.8, "silent"
@setInterval: 2, 2.8, 5.2, "sounding"
@setInterval: 2, 5.2, 6, "silent"
@setInterval: 3, 0.52, 2.08, "e-"
@setInterval: 3, 2.82, 5.18, "e+1"
@setInterval: 4, 3.2, 3.7, "RF"
@setInterval: 5, 0.52, 5.18, "S"
@save: "A", "r03"
@saveC: "r03"
@save: "B", "r03"
Remove

writeInfoLine: "Wrote A/r01 ... r03, B/r01 ... r03 and C/r01 ... r03"
