# SPDX-License-Identifier: MIT
# GoogleTest for the test programs: Debian's own on Linux; for Windows, built from Debian's
# GoogleTest sources (package googletest) with the Windows toolchain, once for all the tests.
if(TARGET GTest::gtest)
  return()
endif()
if(WIN32)
  set(TALVEX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TALVEX_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
