# SPDX-License-Identifier: MIT
# make_fixtures.praat
#
# Writes the small Praat-made TextGrid files used by the reader tests.
# Run from the repository root:
#
#     praat_nogui --run tests/data/praat/make_fixtures.praat
#
# Output files land next to this script (Praat resolves relative names against
# the script's folder). README.md in this folder lists what each file holds.
#
#   small.TextGrid           five tiers, ASCII, long text form
#   short_form.TextGrid      same content as small.TextGrid, short text form
#   multiline_label.TextGrid as small.TextGrid, but one PAUS label spans two lines
#   utf16_labels.TextGrid    as small.TextGrid, but the SYLL points carry
#                            non-ASCII marks, so Praat writes UTF-16

# Pin the output encoding to Praat's default, in case the local preferences differ.
Text writing preferences: "try ASCII, then UTF-16"

@build
Save as text file: "small.TextGrid"
Save as short text file: "short_form.TextGrid"
removeObject: build.grid

@build
Set interval text: 2, 2, "sounding" + newline$ + "(laughs)"
Save as text file: "multiline_label.TextGrid"
removeObject: build.grid

@build
# syllable marks: French, Japanese and one character outside the BMP
mark$ [1] = "ça"
mark$ [2] = "va"
mark$ [3] = "é"
mark$ [4] = "té"
mark$ [5] = "日"
mark$ [6] = "本"
mark$ [7] = "語"
mark$ [8] = "🙂"
mark$ [9] = "naïve"
for i to 9
	Set point text: 1, i, mark$ [i]
endfor
Save as text file: "utf16_labels.TextGrid"
removeObject: build.grid

writeInfoLine: "Wrote small, short_form, multiline_label and utf16_labels .TextGrid"

# Puts an interval [.a, .b] with text .label$ on interval tier .tier.
procedure iv: .tier, .a, .b, .label$
	nocheck Insert boundary: .tier, .a
	nocheck Insert boundary: .tier, .b
	.i = Get interval at time: .tier, (.a + .b) / 2
	Set interval text: .tier, .i, .label$
endproc

# The 5-second response shared by all fixtures.
procedure build
	.grid = Create TextGrid: 0, 5, "SYLL PAUS ASUN DYSF SENT", "SYLL"

	# SYLL (tier 1): nine syllable nuclei, all inside sounding stretches
	Insert point: 1, 0.6, ""
	Insert point: 1, 0.9, ""
	Insert point: 1, 1.2, ""
	Insert point: 1, 1.45, ""
	Insert point: 1, 2.3, ""
	Insert point: 1, 2.6, ""
	Insert point: 1, 3.7, ""
	Insert point: 1, 3.95, ""
	Insert point: 1, 4.6, ""

	# PAUS (tier 2)
	@iv: 2, 0, 0.4, "silent"
	@iv: 2, 0.4, 1.6, "sounding"
	@iv: 2, 1.6, 2.1, "fp"
	@iv: 2, 2.1, 2.9, "sounding"
	@iv: 2, 2.9, 3.5, "silent"
	@iv: 2, 3.5, 4.1, "sounding"
	@iv: 2, 4.1, 4.4, "dm"
	@iv: 2, 4.4, 4.8, "sounding"
	@iv: 2, 4.8, 5, "silent"

	# ASUN (tier 3): the fp lies inside the first unit, the silent pause at
	# 2.9-3.5 lies between units, the dm straddles the end of the second unit
	@iv: 3, 0.45, 2.85, "e-2"
	@iv: 3, 3.55, 4.25, "e+1"
	@iv: 3, 4.45, 4.75, "e-"

	# DYSF (tier 4)
	@iv: 4, 0.7, 1.1, "RP"
	@iv: 4, 2.2, 2.7, "SC"
	@iv: 4, 3.6, 3.75, "ST"

	# SENT (tier 5)
	@iv: 5, 0.45, 4.25, "S"
	@iv: 5, 4.45, 4.75, "s"
endproc
