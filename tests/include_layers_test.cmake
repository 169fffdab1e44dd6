# SPDX-License-Identifier: MIT
# The include-layer check (cmake/IncludeLayers.cmake) over a small tree of its own, in
# tests/data/include_layers: it must fail, report each include against the layers once, and
# pass over the includes that the layers allow (agreement/agreement_page.cpp, ui/window.cpp,
# operations/operations.cpp, analysis/lines.cpp, the own-layer and lower ones of the others).
#
# The layers are the build's own (LAYERS, written from its targets).
#
#     cmake -DCHECK=cmake/IncludeLayers.cmake -DLAYERS=build/include_layers.cmake
#           -DFIXTURE=tests/data/include_layers -P THIS
cmake_minimum_required(VERSION 3.21)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DLAYERS=${LAYERS} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes against the layers:\n${out}")
endif()

# What is reported: the file and the include (or the folder) at fault.
set(expected
  "agreement/agreement_stats.cpp: \"agreement/agreement_page.h\" is a header of agreement_page"
  "analysis/reads_report.cpp: \"report/run_report.h\" is a header of report"
  "batch/internals.cpp: \"analysis/lines_internal.h\" is internal to analysis"
  "batch/uses_qt.cpp: <QString> is Qt's"
  "batch/uses_qt.cpp: <boost/math/distributions/fisher_f.hpp> is Boost's"
  "operations/uses_window.cpp: \"ui/main_window.h\" is a header of ui"
  "common/relative.h: \"../analysis/lines.h\" does not name its library's folder"
  "report/bare.cpp: \"page_text.h\" does not name its library's folder"
  "tools/tool.cpp: its folder has no layer")
set(failures "")
foreach(line IN LISTS expected)
  string(FIND "${out}" "layer violation: ${line}" at)
  if(at EQUAL -1)
    string(APPEND failures "not reported: ${line}\n")
  endif()
endforeach()
string(REGEX MATCHALL "layer violation: " reported "${out}")
list(LENGTH reported count)
list(LENGTH expected want)
if(NOT count EQUAL want)
  string(APPEND failures "${count} violations reported, ${want} expected\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}the check's output:\n${out}")
endif()
