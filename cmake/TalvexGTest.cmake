# SPDX-License-Identifier: MIT
# GoogleTest for the test programs: Debian's own on Linux; for Windows, and for a build with
# libc++ (Debian's GoogleTest is built against libstdc++), built from Debian's GoogleTest
# sources (package googletest) with the build's own toolchain, once for all the tests.
if(TARGET GTest::gtest)
  return()
endif()
if(WIN32 OR TALVEX_LIBCXX)
  set(TALVEX_GTEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest sources for the Windows and libc++ builds")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TALVEX_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
