# SPDX-License-Identifier: MIT
# Checks that every file under SOURCE_DIR includes only headers of its own layer and of the
# layers below it, as the libraries link. The layers are read from LAYERS, which the build
# writes from its targets' link libraries (cmake/IncludeLayerGraph.cmake); today
#
#   common <- analysis <- batch <- report, agreement
#   agreement + report <- agreement_page (agreement/agreement_page.*)
#   report, agreement, agreement_page <- operations <- cli, ui;   ui <- main
#
# A quoted include names its library's folder ("analysis/lines.h"); one without it, or with
# "..", is reported too, as is a file in a folder that has no layer. A library's internal
# headers (NAME_internal.h) are for its own files (and its tests) alone. Qt's headers belong
# to the layers that link Qt (the window: ui, main) and Boost's to the agreement. The files of
# a folder whose targets this build leaves out (the window's, without TALVEX_WITH_UI) are not
# checked. Prints one line per violation and fails when there is any.
#
#     cmake -DSOURCE_DIR=src -DLAYERS=build/include_layers.cmake -P cmake/IncludeLayers.cmake
cmake_minimum_required(VERSION 3.21)
if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -DLAYERS=FILE -P IncludeLayers.cmake")
endif()
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/IncludeLayerGraph.cmake)
# layer_L for each layer L: the layers whose headers it may include; qt_layers, boost_layers,
# unbuilt_layers.
include(${LAYERS})

set(violations 0)
macro(violation text)
  message("layer violation: ${text}")
  math(EXPR violations "${violations} + 1")
endmacro()

file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT found)
set(files "")
foreach(file IN LISTS found)
  if(file MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST unbuilt_layers)
    continue()
  endif()
  list(APPEND files ${file})
endforeach()
foreach(file IN LISTS files)
  talvex_layer_of(${file} layer)
  if(NOT DEFINED layer_${layer})
    violation("${file}: its folder has no layer (no target of the build has its sources there)")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "include[ \t]*\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      talvex_layer_of(${header} included)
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
