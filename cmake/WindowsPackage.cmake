# SPDX-License-Identifier: MIT
# What a Windows user installs, built with MinGW-w64 (on Windows, or cross-built on Linux):
#   - talvex.exe and talvex-cli.exe in one folder, with exactly the Qt DLLs and plugins
#     talvex.exe needs beside them (Qt6Core, Qt6Gui, Qt6Widgets, platforms/qwindows.dll,
#     styles/qwindowsvistastyle.dll) and the compiler's run-time DLLs, which Qt's DLLs use;
#   - the user guide, the project's licence, and Qt's licence texts with the exact source the
#     Qt was built from and how to rebuild it (share/talvex-qt in the Qt prefix, written by
#     scripts/build-qt-windows.sh);
#   - the same files as an installer (NSIS, per machine into Program Files, with a Start-menu
#     entry and an uninstaller in Apps & Features) and as a portable ZIP.
# Included from Packaging.cmake on Windows.

# --- the run-time files beside talvex.exe --------------------------------------------------------

if(TARGET talvex AND MINGW AND NOT TALVEX_WINDEPLOYQT)
  # The Qt prefix: Qt6_DIR is <prefix>/lib/cmake/Qt6.
  get_filename_component(TALVEX_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
  set(TALVEX_QT_DLLS
      ${TALVEX_QT_PREFIX}/bin/Qt6Core.dll
      ${TALVEX_QT_PREFIX}/bin/Qt6Gui.dll
      ${TALVEX_QT_PREFIX}/bin/Qt6Widgets.dll)
  set(TALVEX_QT_PLATFORM_PLUGIN ${TALVEX_QT_PREFIX}/plugins/platforms/qwindows.dll)
  set(TALVEX_QT_STYLE_PLUGIN ${TALVEX_QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll)
  # The compiler's run-time DLLs, where the compiler itself finds them.
  set(TALVEX_MINGW_DLLS)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      find_file(found_${dll} ${dll} PATHS ${CMAKE_FIND_ROOT_PATH} PATH_SUFFIXES lib bin
                NO_DEFAULT_PATH)
      set(found ${found_${dll}})
    endif()
    if(NOT found)
      message(FATAL_ERROR "${dll}, which Qt's DLLs need, was not found")
    endif()
    list(APPEND TALVEX_MINGW_DLLS ${found})
  endforeach()
  foreach(file IN LISTS TALVEX_QT_DLLS TALVEX_QT_PLATFORM_PLUGIN TALVEX_QT_STYLE_PLUGIN)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} not found: is ${TALVEX_QT_PREFIX} a Qt for Windows?")
    endif()
  endforeach()

  # The same files in the build tree, so that bin/talvex.exe and the window tests start
  # there (under Wine, too). Qt Test and the offscreen plugin serve the tests only.
  set(talvex_bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set(talvex_runtime_commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${talvex_bin}/platforms ${talvex_bin}/styles
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TALVEX_QT_DLLS} ${TALVEX_MINGW_DLLS}
              ${TALVEX_QT_PREFIX}/bin/Qt6Test.dll ${talvex_bin}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TALVEX_QT_PLATFORM_PLUGIN}
              ${TALVEX_QT_PREFIX}/plugins/platforms/qoffscreen.dll ${talvex_bin}/platforms
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TALVEX_QT_STYLE_PLUGIN}
              ${talvex_bin}/styles)
  add_custom_target(talvex_windows_runtime ${talvex_runtime_commands}
                    COMMENT "Copying the Qt and run-time DLLs beside the programs" VERBATIM)
  add_dependencies(talvex talvex_windows_runtime)
  if(TARGET talvex_ui_test)
    add_dependencies(talvex_ui_test talvex_windows_runtime)
  endif()

  install(FILES ${TALVEX_QT_DLLS} ${TALVEX_MINGW_DLLS} DESTINATION ${TALVEX_INSTALL_BINDIR})
  install(FILES ${TALVEX_QT_PLATFORM_PLUGIN} DESTINATION ${TALVEX_INSTALL_BINDIR}/platforms)
  install(FILES ${TALVEX_QT_STYLE_PLUGIN} DESTINATION ${TALVEX_INSTALL_BINDIR}/styles)
  if(EXISTS ${TALVEX_QT_PREFIX}/share/talvex-qt/SOURCE.txt)
    install(DIRECTORY ${TALVEX_QT_PREFIX}/share/talvex-qt/
            DESTINATION ${TALVEX_INSTALL_DOCDIR}/licenses/Qt)
  else()
    message(WARNING "${TALVEX_QT_PREFIX}/share/talvex-qt holds no Qt licence and source "
                    "notice: the packages would lack them. Build Qt with "
                    "scripts/build-qt-windows.sh.")
  endif()
  # A stripped install (cpack, cmake --install --strip) strips the copied DLLs as well as
  # the programs.
  if(CMAKE_STRIP)
    set(talvex_stripped)
    foreach(file IN LISTS TALVEX_QT_DLLS TALVEX_MINGW_DLLS)
      get_filename_component(name ${file} NAME)
      list(APPEND talvex_stripped "${name}")
    endforeach()
    list(APPEND talvex_stripped platforms/qwindows.dll styles/qwindowsvistastyle.dll)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        foreach(file ${talvex_stripped})
          execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
            \"\${CMAKE_INSTALL_PREFIX}/${TALVEX_INSTALL_BINDIR}/\${file}\"
            RESULT_VARIABLE result)
          if(NOT result EQUAL 0)
            message(FATAL_ERROR \"cannot strip \${file}\")
          endif()
        endforeach()
      endif()")
  endif()
endif()

# The project's licence, under a name that Windows opens with a text editor.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${TALVEX_INSTALL_DOCDIR}
        RENAME LICENSE.txt)

# --- CPack: the installer and the ZIP ------------------------------------------------------------

set(CPACK_PACKAGE_FILE_NAME "talvex-${PROJECT_VERSION}-windows-x64")
set(CPACK_GENERATOR ZIP)
find_program(TALVEX_MAKENSIS makensis)
if(TALVEX_MAKENSIS)
  list(PREPEND CPACK_GENERATOR NSIS)
  set(CPACK_NSIS_EXECUTABLE ${TALVEX_MAKENSIS})
else()
  message(STATUS "makensis not found: cpack makes the ZIP alone (Debian package nsis)")
endif()

# The installer's licence page: the project's licence, and what the package holds besides.
set(TALVEX_LICENSE_PAGE ${PROJECT_BINARY_DIR}/packaging/license-page.txt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE talvex_license_text)
if(TALVEX_QT_PREFIX)
  string(APPEND talvex_license_text "
Talvex Calculator for Windows also holds Qt, under the GNU Lesser General Public License
version 3, and the GCC run-time libraries, under the GNU General Public License version 3
with the GCC Runtime Library Exception. Qt's licence texts, the exact source of this Qt and
how to rebuild it are in the folder licenses\\Qt of the installation.
")
endif()
file(WRITE ${TALVEX_LICENSE_PAGE} "${talvex_license_text}")
set(CPACK_RESOURCE_FILE_LICENSE ${TALVEX_LICENSE_PAGE})

# Per machine, into Program Files (64-bit), for every user: CPack's NSIS script asks for
# administrator rights and installs for all users when it has them.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Talvex Calculator")
set(CPACK_NSIS_DISPLAY_NAME "Talvex Calculator")
set(CPACK_NSIS_PACKAGE_NAME "Talvex Calculator")
# The Start menu: a folder "Talvex Calculator" with the shortcut "Talvex Calculator".
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
if(TARGET talvex)
  set(CPACK_PACKAGE_EXECUTABLES talvex "Talvex Calculator")
  set(CPACK_NSIS_INSTALLED_ICON_NAME talvex.exe)
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME talvex-cli.exe)
endif()
if(TARGET talvex_icon)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/packaging/talvex.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/packaging/talvex.ico)
endif()
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for 64-bit programs: it writes the 64-bit view of the registry, and runs
# where only 64-bit programs do.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
