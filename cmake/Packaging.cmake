# SPDX-License-Identifier: MIT
# Installation and packages of Talvex Calculator.
#
#   cmake --install build [--prefix DIR]   installs the programs and their files
#   cd build && cpack                      a Debian package on Linux (talvex_VERSION_ARCH.deb),
#                                          on Windows an installer and a ZIP archive
#                                          (talvex-VERSION-windows-x64.exe and .zip)
#
# Included at the end of the top CMakeLists.txt, once every target exists. The window program
# `talvex` is installed only when it is built (TALVEX_WITH_UI); tests, benchmarks and fuzz
# targets are never installed.

include(GNUInstallDirs)

set(TALVEX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # One folder holding the programs, the Qt DLLs beside them and the guide: what a ZIP
  # archive for Windows users should unpack to.
  set(TALVEX_INSTALL_BINDIR .)
  set(TALVEX_INSTALL_DOCDIR .)
else()
  set(TALVEX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(TALVEX_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/talvex)
endif()

# --- programs ---------------------------------------------------------------------------------

install(TARGETS talvex-cli RUNTIME DESTINATION ${TALVEX_INSTALL_BINDIR})
if(TARGET talvex)
  # BUNDLE: talvex.app on macOS (cmake/MacBundle.cmake).
  install(TARGETS talvex RUNTIME DESTINATION ${TALVEX_INSTALL_BINDIR} BUNDLE DESTINATION .)
endif()

# --- desktop integration and manual pages (free desktops) --------------------------------------

if(UNIX AND NOT APPLE)
  if(TARGET talvex)
    install(FILES ${TALVEX_PACKAGING_DIR}/talvex.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${TALVEX_PACKAGING_DIR}/talvex.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    # The PNGs are the SVG drawn at the menus' and software centres' sizes (rsvg-convert -w N
    # -h N), for the desktops and tools that take no SVG.
    foreach(talvex_icon_size IN ITEMS 16 24 32 48 64 128 256)
      install(FILES ${TALVEX_PACKAGING_DIR}/icons/talvex-${talvex_icon_size}.png
              DESTINATION
                ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${talvex_icon_size}x${talvex_icon_size}/apps
              RENAME talvex.png)
    endforeach()
    # What software centres show of the program: summary, description, screenshot, licence.
    install(FILES ${TALVEX_PACKAGING_DIR}/org.talvexcalculator.talvex.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  endif()

  # The manual pages go in compressed, as Debian's policy wants them. -n keeps the name and
  # time out of the gzip header, so that the package is the same from one build to the next.
  set(TALVEX_MAN_PAGES talvex-cli.1)
  if(TARGET talvex)
    list(APPEND TALVEX_MAN_PAGES talvex.1)
  endif()
  find_program(TALVEX_GZIP gzip)
  set(TALVEX_MAN_OUTPUTS)
  foreach(talvex_page IN LISTS TALVEX_MAN_PAGES)
    set(talvex_man_source ${TALVEX_PACKAGING_DIR}/${talvex_page})
    file(STRINGS ${talvex_man_source} talvex_man_title REGEX "^\\.TH ")
    if(NOT talvex_man_title MATCHES "Talvex Calculator ${PROJECT_VERSION}\"")
      message(WARNING "packaging/${talvex_page}: its .TH line does not name version "
                      "${PROJECT_VERSION}: ${talvex_man_title}")
    endif()
    if(TALVEX_GZIP)
      set(talvex_man_output ${PROJECT_BINARY_DIR}/man/${talvex_page}.gz)
      add_custom_command(
        OUTPUT ${talvex_man_output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E copy ${talvex_man_source}
                ${PROJECT_BINARY_DIR}/man/${talvex_page}
        COMMAND ${TALVEX_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/${talvex_page}
        DEPENDS ${talvex_man_source}
        COMMENT "Compressing the manual page ${talvex_page}"
        VERBATIM)
      list(APPEND TALVEX_MAN_OUTPUTS ${talvex_man_output})
    else()
      set(talvex_man_output ${talvex_man_source})
    endif()
    install(FILES ${talvex_man_output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  if(TALVEX_MAN_OUTPUTS)
    add_custom_target(talvex_man_pages ALL DEPENDS ${TALVEX_MAN_OUTPUTS})
  endif()

  # Debian's documentation files: the licence in its machine-readable copyright format, the
  # package's changelog (compressed like the manual pages) and the notes on what lintian
  # reports that is meant so.
  install(FILES ${TALVEX_PACKAGING_DIR}/copyright DESTINATION ${TALVEX_INSTALL_DOCDIR})
  file(STRINGS ${TALVEX_PACKAGING_DIR}/changelog talvex_changelog_top REGEX "^talvex "
       LIMIT_COUNT 1)
  if(NOT talvex_changelog_top MATCHES "^talvex \\(${PROJECT_VERSION}-")
    message(WARNING "packaging/changelog: its first entry is not version ${PROJECT_VERSION}: "
                    "${talvex_changelog_top}")
  endif()
  if(TALVEX_GZIP)
    set(talvex_changelog_output ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz)
    add_custom_command(
      OUTPUT ${talvex_changelog_output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
      COMMAND ${CMAKE_COMMAND} -E copy ${TALVEX_PACKAGING_DIR}/changelog
              ${PROJECT_BINARY_DIR}/doc/changelog.Debian
      COMMAND ${TALVEX_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/doc/changelog.Debian
      DEPENDS ${TALVEX_PACKAGING_DIR}/changelog
      COMMENT "Compressing the Debian changelog"
      VERBATIM)
    add_custom_target(talvex_changelog ALL DEPENDS ${talvex_changelog_output})
    install(FILES ${talvex_changelog_output} DESTINATION ${TALVEX_INSTALL_DOCDIR})
  endif()
  install(FILES ${TALVEX_PACKAGING_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME talvex)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.md DESTINATION ${TALVEX_INSTALL_DOCDIR})

# --- Windows: the Qt and compiler run-time files beside the programs ---------------------------

if(WIN32 AND TARGET talvex)
  # windeployqt copies the Qt DLLs, the platform plugin (qwindows.dll) and, for MinGW, the
  # compiler's run-time DLLs next to talvex.exe. It lives in Qt's own bin folder.
  find_program(TALVEX_WINDEPLOYQT NAMES windeployqt windeployqt6
               HINTS "${Qt6_DIR}/../../../bin" "${QT6_INSTALL_PREFIX}/bin")
  # MinGW's run-time DLLs come from windeployqt; MSVC's from InstallRequiredSystemLibraries
  # below (windeployqt would add the whole redistributable installer instead).
  if(MINGW)
    set(TALVEX_DEPLOY_RUNTIME --compiler-runtime)
  else()
    set(TALVEX_DEPLOY_RUNTIME --no-compiler-runtime)
  endif()
  if(TALVEX_WINDEPLOYQT)
    install(CODE "
      set(talvex_exe \"\${CMAKE_INSTALL_PREFIX}/${TALVEX_INSTALL_BINDIR}/talvex.exe\")
      message(STATUS \"windeployqt: \${talvex_exe}\")
      execute_process(
        COMMAND \"${TALVEX_WINDEPLOYQT}\" $<IF:$<CONFIG:Debug>,--debug,--release>
                --no-translations --no-system-d3d-compiler --no-opengl-sw
                ${TALVEX_DEPLOY_RUNTIME}
                \"\${talvex_exe}\"
        RESULT_VARIABLE talvex_deploy_result)
      if(NOT talvex_deploy_result EQUAL 0)
        message(FATAL_ERROR \"windeployqt failed (\${talvex_deploy_result})\")
      endif()")
  elseif(NOT MINGW)
    message(WARNING "windeployqt not found: the installed talvex.exe will lack the Qt DLLs. "
                    "Set TALVEX_WINDEPLOYQT to Qt's bin/windeployqt.exe.")
  endif()
  # Without windeployqt (a Qt cross-built for MinGW has none), WindowsPackage.cmake below
  # copies the files itself.
endif()
if(MSVC)
  # The Visual C++ run-time DLLs, for machines without the redistributable.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${TALVEX_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)
endif()

# --- CPack ---------------------------------------------------------------------------------------

set(CPACK_PACKAGE_NAME talvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Talvex Calculator developers")
set(CPACK_PACKAGE_CONTACT "Talvex Calculator developers <developers@talvexcalculator.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "fluency, accuracy and complexity measures from Praat TextGrid files")
# The long description, in lines short enough for apt's display.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Talvex Calculator reads a folder of spoken responses annotated in Praat on"
  "five tiers (syllables, pauses, AS-units, disfluencies, sentences) and writes"
  "measures.csv: one row of 64 fluency, accuracy and complexity measures per"
  "TextGrid file (speech and articulation rate, mean run length, silent and"
  "filled pauses within and between AS-units, disfluency ratios, syntactic"
  "complexity, ...), ready for R, pandas or a spreadsheet."
  ""
  "The package holds the window program talvex and the command-line program"
  "talvex-cli.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Talvex Calculator")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The NSIS installer and the ZIP, with the Qt and run-time files they hold.
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
elseif(APPLE)
  # A disk image holding talvex.app (docs/macos.md; not yet tried on a Mac).
  set(CPACK_GENERATOR DragNDrop)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_NAME talvex)
  # The package's own revision: talvex_1.1.4-1_amd64.deb. It must match the top entry of
  # packaging/changelog, which becomes changelog.Debian.gz.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER
      "Talvex Calculator developers <developers@talvexcalculator.org>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talvexcalculator.org/")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The shared libraries' packages (libc6, libstdc++6, libqt6widgets6, ...) come from
  # dpkg-shlibdeps (Debian package dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The annotation is done in Praat. (Qt's xcb platform plugin, which the window needs, comes
  # with libqt6gui6, which dpkg-shlibdeps finds.)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS praat)
  # The window's fixed layout is drawn for Arial's and Helvetica's widths, which Liberation
  # Sans shares (fontconfig maps both names to it); with a wider font the instruction takes
  # more room or a smaller size (docs/user-guide.md, "Running it").
  if(TARGET talvex)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)
  endif()
endif()

include(CPack)
