# SPDX-License-Identifier: MIT
# make_examples.praat
#
# Builds the example responses s01.TextGrid ... s05.TextGrid in this folder.
#
# Run from the repository root:
#
#     praat_nogui --run examples/make_examples.praat
#
# (Praat resolves the relative file names below against the folder of this
# script, so it also works when started from any other directory.)
#
# Every file is a made-up spoken response of 30 to 90 seconds, annotated with
# the five tiers the calculator reads:
#
#   SYLL  point tier, one point per syllable nucleus, inside "sounding" stretches
#   PAUS  interval tier over the whole response: sounding / silent / fp / dm,
#         speech and pauses alternating, with a silent pause at both ends
#   ASUN  AS-units "e-", "e+", "e-2", "e+1", ... with empty gaps in between;
#         most pauses fall inside a unit or between units, a few straddle a
#         unit boundary, and a few units follow each other without a gap
#   DYSF  disfluencies SC / RP / RF / ST inside sounding stretches
#   SENT  sentences "S" (sometimes "s") made of one to three AS-units
#
# s03 stores the tiers in a different order (PAUS first).
# s05 has a sixth tier "words" with French and Japanese text, so Praat writes
# that file as UTF-16 (big-endian, with a byte-order mark); the others are ASCII.
#
# Nothing here is random: a Park-Miller generator with a fixed seed per file
# drives all choices, so running the script again gives identical files.
# All times are rounded to the millisecond.

# Pin the output encoding to Praat's default, in case the local preferences differ.
Text writing preferences: "try ASCII, then UTF-16"

# French / Japanese snippets for the "words" tier of s05.
phrase$ [1] = "je pense que"
phrase$ [2] = "c'est-à-dire"
phrase$ [3] = "déjà"
phrase$ [4] = "ça dépend"
phrase$ [5] = "très intéressant"
phrase$ [6] = "à mon avis"
phrase$ [7] = "日本語で話します"
phrase$ [8] = "はい、そうです"
phrase$ [9] = "naïve"
phrase$ [10] = "le café"
numberOfPhrases = 10

#                   name   seed    target rate pauseMax fpShare dmShare errShare dysfShare order words
@makeResponse: "s01", 20240611,  42,   4.2,  1.2,     0.20,   0.06,   0.30,    0.22,     1,    0
@makeResponse: "s02",    77713,  63,   3.6,  1.5,     0.28,   0.10,   0.45,    0.25,     1,    0
@makeResponse: "s03",   918273,  33,   4.8,  0.9,     0.12,   0.04,   0.15,    0.30,     2,    0
@makeResponse: "s04",    55501,  84,   3.9,  1.4,     0.22,   0.08,   0.35,    0.18,     1,    0
@makeResponse: "s05",   271828,  52,   4.4,  1.1,     0.18,   0.08,   0.25,    0.22,     1,    1

writeInfoLine: "Wrote s01.TextGrid ... s05.TextGrid"

# Park-Miller "minimal standard" generator; all products stay below 2^53,
# so the arithmetic is exact in Praat's doubles.
procedure rnd
	seed = (seed * 16807) mod 2147483647
	.u = seed / 2147483647
endproc

# Puts an interval [.a, .b] with text .label$ on interval tier .tier.
procedure setInterval: .tier, .a, .b, .label$
	nocheck Insert boundary: .tier, .a
	nocheck Insert boundary: .tier, .b
	.i = Get interval at time: .tier, (.a + .b) / 2
	Set interval text: .tier, .i, .label$
endproc

procedure makeResponse: .name$, .seed, .target, .rate, .pauseMax, .fpShare, .dmShare, .errShare, .dysfShare, .order, .words
	seed = .seed
	# warm up the generator a little, so that nearby seeds give different streams
	for .k to 5
		@rnd
	endfor

	# ---- PAUS: alternate speech and pauses until the target length is reached
	.n = 0
	.t = 0
	@rnd
	.d = round ((0.3 + 0.8 * rnd.u) * 1000) / 1000
	.n += 1
	.segA [.n] = .t
	.t = round ((.t + .d) * 1000) / 1000
	.segB [.n] = .t
	.segL$ [.n] = "silent"
	.done = 0
	while .done = 0
		# a stretch of speech, mostly 1-3 s
		@rnd
		.u1 = rnd.u
		@rnd
		.d = 0.8 + 3.2 * (.u1 + rnd.u) / 2
		.d = round (.d * 1000) / 1000
		.n += 1
		.segA [.n] = .t
		.t = round ((.t + .d) * 1000) / 1000
		.segB [.n] = .t
		.segL$ [.n] = "sounding"
		if .t >= .target
			.done = 1
		else
			# a pause: silent, filled ("uh") or a discourse marker
			@rnd
			if rnd.u < .fpShare
				.label$ = "fp"
				@rnd
				.d = 0.25 + 0.55 * rnd.u
			elsif rnd.u < .fpShare + .dmShare
				.label$ = "dm"
				@rnd
				.d = 0.4 + 0.7 * rnd.u
			else
				.label$ = "silent"
				@rnd
				.d = 0.25 + (.pauseMax - 0.25) * rnd.u ^ 1.5
			endif
			.d = round (.d * 1000) / 1000
			.n += 1
			.segA [.n] = .t
			.t = round ((.t + .d) * 1000) / 1000
			.segB [.n] = .t
			.segL$ [.n] = .label$
		endif
	endwhile
	@rnd
	.d = round ((0.3 + 0.6 * rnd.u) * 1000) / 1000
	.n += 1
	.segA [.n] = .t
	.t = round ((.t + .d) * 1000) / 1000
	.segB [.n] = .t
	.segL$ [.n] = "silent"
	.xmax = .t

	# ---- the TextGrid, with the tier order asked for
	if .order = 1
		.tierNames$ = "SYLL PAUS ASUN DYSF SENT"
		.tSyll = 1
		.tPaus = 2
		.tAsun = 3
		.tDysf = 4
		.tSent = 5
	else
		.tierNames$ = "PAUS ASUN SYLL SENT DYSF"
		.tPaus = 1
		.tAsun = 2
		.tSyll = 3
		.tSent = 4
		.tDysf = 5
	endif
	if .words
		.tierNames$ = .tierNames$ + " words"
		.tWords = 6
	endif
	.grid = Create TextGrid: 0, .xmax, .tierNames$, "SYLL"
	Rename: .name$

	.numberOfRuns = 0
	for .i to .n
		@setInterval: .tPaus, .segA [.i], .segB [.i], .segL$ [.i]
		if .segL$ [.i] = "sounding"
			.numberOfRuns += 1
			.run [.numberOfRuns] = .i
		endif
	endfor

	# ---- SYLL: syllable nuclei spread over each sounding stretch
	for .k to .numberOfRuns
		.a = .segA [.run [.k]]
		.b = .segB [.run [.k]]
		@rnd
		.localRate = .rate * (0.85 + 0.3 * rnd.u)
		.count = max (1, round ((.b - .a) * .localRate))
		.step = (.b - .a) / .count
		for .j to .count
			@rnd
			.p = .a + (.j - 0.5) * .step + (rnd.u - 0.5) * 0.3 * .step
			.p = round (.p * 1000) / 1000
			Insert point: .tSyll, .p, ""
		endfor
	endfor

	# ---- ASUN: one to three sounding stretches per unit
	.numberOfUnits = 0
	.straddles = 0
	.carry = -1
	.k = 1
	while .k <= .numberOfRuns
		@rnd
		.size = 1 + floor (rnd.u * 3)
		if .k + .size - 1 > .numberOfRuns
			.size = .numberOfRuns - .k + 1
		endif
		.last = .k + .size - 1
		if .carry >= 0
			.unitA = .carry
		else
			@rnd
			.unitA = round ((.segA [.run [.k]] + 0.01 + 0.03 * rnd.u) * 1000) / 1000
		endif
		.lastA = .segA [.run [.last]]
		.lastB = .segB [.run [.last]]
		@rnd
		.unitB = round ((.lastB - 0.01 - 0.03 * rnd.u) * 1000) / 1000
		.nextK = .last + 1
		.newCarry = -1
		@rnd
		.r = rnd.u
		if .last < .numberOfRuns and .r < 0.12 and .straddles < 2
			# the unit ends in the middle of the following pause
			.pa = .segA [.run [.last] + 1]
			.pb = .segB [.run [.last] + 1]
			if .pb - .pa >= 0.4
				@rnd
				.unitB = round ((.pa + (.pb - .pa) * (0.35 + 0.3 * rnd.u)) * 1000) / 1000
				.straddles += 1
			endif
		elsif .r > 0.86 and .lastB - .lastA > 2.4 and .lastA >= .unitA and not (.size = 1 and .carry >= 0)
			# two units in one breath: the next unit starts where this one stops
			@rnd
			.unitB = round ((.lastA + (.lastB - .lastA) * (0.4 + 0.2 * rnd.u)) * 1000) / 1000
			.newCarry = .unitB
			.nextK = .last
		endif
		@rnd
		if rnd.u < .errShare
			.label$ = "e+"
		else
			.label$ = "e-"
		endif
		@rnd
		if rnd.u >= 0.3
			@rnd
			if rnd.u < 0.5
				.label$ = .label$ + "1"
			elsif rnd.u < 0.85
				.label$ = .label$ + "2"
			else
				.label$ = .label$ + "3"
			endif
		endif
		@setInterval: .tAsun, .unitA, .unitB, .label$
		.numberOfUnits += 1
		.unitStart [.numberOfUnits] = .unitA
		.unitEnd [.numberOfUnits] = .unitB
		.carry = .newCarry
		.k = .nextK
	endwhile

	# ---- SENT: one to three AS-units per sentence
	.u = 1
	while .u <= .numberOfUnits
		@rnd
		.size = 1 + floor (rnd.u * 3)
		.lastUnit = min (.u + .size - 1, .numberOfUnits)
		@rnd
		if rnd.u < 0.15
			.label$ = "s"
		else
			.label$ = "S"
		endif
		@setInterval: .tSent, .unitStart [.u], .unitEnd [.lastUnit], .label$
		.u = .lastUnit + 1
	endwhile

	# ---- DYSF: now and then a disfluency inside a sounding stretch
	for .k to .numberOfRuns
		.a = .segA [.run [.k]]
		.b = .segB [.run [.k]]
		@rnd
		if rnd.u < .dysfShare and .b - .a >= 1.0
			@rnd
			if rnd.u < 0.3
				.label$ = "SC"
				.lo = 0.5
				.hi = 1.2
			elsif rnd.u < 0.6
				.label$ = "RP"
				.lo = 0.3
				.hi = 0.8
			elsif rnd.u < 0.8
				.label$ = "RF"
				.lo = 0.6
				.hi = 1.4
			else
				.label$ = "ST"
				.lo = 0.15
				.hi = 0.4
			endif
			@rnd
			.len = min (.lo + (.hi - .lo) * rnd.u, .b - .a - 0.2)
			@rnd
			.da = round ((.a + 0.1 + rnd.u * (.b - .a - .len - 0.2)) * 1000) / 1000
			.db = round ((.da + .len) * 1000) / 1000
			@setInterval: .tDysf, .da, .db, .label$
		endif
	endfor

	# ---- words (s05 only): a few stretches transcribed in French or Japanese
	if .words
		.w = 0
		for .k to .numberOfRuns
			if .k mod 3 = 1
				.w = .w mod numberOfPhrases + 1
				@setInterval: .tWords, .segA [.run [.k]], .segB [.run [.k]], phrase$ [.w]
			endif
		endfor
	endif

	Save as text file: .name$ + ".TextGrid"
	removeObject: .grid
endproc
