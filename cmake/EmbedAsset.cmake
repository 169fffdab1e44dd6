# SPDX-License-Identifier: MIT
# Turns a file into a C++ source that defines `std::string_view FUNCTION()` in NAMESPACE,
# returning the file's bytes unchanged (or several files', one after the other). Run as a script:
#   cmake -DINPUT=file [-DINPUT1=next ...] -DOUTPUT=file.cpp -DFUNCTION=name -DNAMESPACE=ns \
#         -P EmbedAsset.cmake
# The bytes go in as a char array rather than a string literal: compilers cap the length of
# a literal, and no byte of the file needs escaping.
foreach(var INPUT OUTPUT FUNCTION NAMESPACE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedAsset.cmake: ${var} is not set")
  endif()
endforeach()

# INPUT1, INPUT2, ..., when given, are files whose bytes follow INPUT's.
set(inputs "${INPUT}")
foreach(i RANGE 1 99)
  if(NOT DEFINED INPUT${i})
    break()
  endif()
  list(APPEND inputs "${INPUT${i}}")
endforeach()
set(hex "")
set(inputName "")
foreach(input IN LISTS inputs)
  file(READ "${input}" part HEX)
  string(APPEND hex "${part}")
  get_filename_component(name "${input}" NAME)
  if(inputName)
    string(APPEND inputName " and ")
  endif()
  string(APPEND inputName "${name}")
endforeach()
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")

set(text "// Made from ${inputName} at build time by cmake/EmbedAsset.cmake; edit the source.\n")
string(APPEND text "#include <string_view>\n\nnamespace ${NAMESPACE} {\n\nnamespace {\n")
# One byte more than the file, so that an empty file still makes a valid array.
string(APPEND text "constexpr char kBytes[${size} + 1] = {\n    ${bytes}'\\0'};\n}  // namespace\n\n")
string(APPEND text "std::string_view ${FUNCTION}() { return {kBytes, ${size}}; }\n\n")
string(APPEND text "}  // namespace ${NAMESPACE}\n")

# Rewrite only on change, so that an unchanged asset recompiles nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
