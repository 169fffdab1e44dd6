# SPDX-License-Identifier: MIT
# Reads every .TextGrid file of a folder into Praat and removes it again, nothing else:
# the cost of Praat only reading the files, for run_bench.sh.
#
#     praat_nogui --run bench/read.praat DIR
form Read the TextGrid files of a folder
  sentence Folder /tmp
endform
list = Create Strings as file list: "files", folder$ + "/*.TextGrid"
n = Get number of strings
for i to n
  selectObject: list
  name$ = Get string: i
  grid = Read from file: folder$ + "/" + name$
  removeObject: grid
endfor
removeObject: list
