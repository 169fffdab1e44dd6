# SPDX-License-Identifier: MIT
# Checks that every file under SOURCE_DIR includes only headers of its own layer and of the
# layers below it, as the libraries link:
#
#   common <- analysis <- batch <- report, agreement
#   agreement + report <- agreement_page (agreement/agreement_page.*)
#   report, agreement, agreement_page <- operations <- cli, ui;   ui <- main
#
# A quoted include names its library's folder ("analysis/lines.h"); one without it, or with
# "..", is reported too, as is a file in a folder that has no layer here. A library's internal
# headers (NAME_internal.h) are for its own files (and its tests) alone. Qt's headers belong
# to the window (ui, main) and Boost's to the agreement. Prints one line per violation and
# fails when there is any.
#
#     cmake -DSOURCE_DIR=src -P cmake/IncludeLayers.cmake
cmake_minimum_required(VERSION 3.21)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -P IncludeLayers.cmake")
endif()
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)

# Each layer and the layers whose headers it may include (its own among them).
set(layer_common common)
set(layer_analysis ${layer_common} analysis)
set(layer_batch ${layer_analysis} batch)
set(layer_report ${layer_batch} report)
set(layer_agreement ${layer_batch} agreement)
set(layer_agreement_page ${layer_report} agreement agreement_page)
set(layer_operations ${layer_report} agreement agreement_page operations)
set(layer_ui ${layer_operations} ui)
set(layer_cli ${layer_operations} cli)
set(layer_main ${layer_ui} main)
set(qt_layers ui main)
set(boost_layers agreement)

# The layer of path (relative to SOURCE_DIR, or as a quoted include names it) in out; empty
# when the path names no folder.
function(layer_of path out)
  if(path MATCHES "^agreement/agreement_page\\.")
    set(${out} agreement_page PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(violations 0)
macro(violation text)
  message("layer violation: ${text}")
  math(EXPR violations "${violations} + 1")
endmacro()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT files)
foreach(file IN LISTS files)
  layer_of(${file} layer)
  if(NOT DEFINED layer_${layer})
    violation("${file}: its folder has no layer (cmake/IncludeLayers.cmake)")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "include[ \t]*\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      layer_of(${header} included)
      if(header MATCHES "(^|/)\\.\\.(/|$)" OR included STREQUAL "")
        violation("${file}: \"${header}\" does not name its library's folder")
      elseif(NOT included IN_LIST layer_${layer})
        string(REPLACE ";" ", " allowed "${layer_${layer}}")
        string(CONCAT why "${file}: \"${header}\" is a header of ${included}; "
               "${layer} may include ${allowed}")
        violation("${why}")
      elseif(header MATCHES "_internal\\.h$" AND NOT included STREQUAL layer)
        violation("${file}: \"${header}\" is internal to ${included}")
      endif()
    elseif(line MATCHES "include[ \t]*<(Q[^>]*)>" AND NOT layer IN_LIST qt_layers)
      violation("${file}: <${CMAKE_MATCH_1}> is Qt's, which only the window uses")
    elseif(line MATCHES "include[ \t]*<(boost/[^>]*)>" AND NOT layer IN_LIST boost_layers)
      violation("${file}: <${CMAKE_MATCH_1}> is Boost's, which only the agreement uses")
    endif()
  endforeach()
endforeach()

list(LENGTH files checked)
if(violations GREATER 0)
  message(FATAL_ERROR "${violations} include(s) against the layers in ${checked} files")
endif()
message("${checked} files include only their own and lower layers")
