# SPDX-License-Identifier: MIT
# The window program as a macOS app bundle (talvex.app): its Info.plist, filled in from the
# project's version and the identifier of the AppStream metainfo file, and its icon
# talvex.icns, drawn from packaging/talvex.svg at build time (rsvg-convert, from librsvg, and
# png2icns, from libicns; Debian's librsvg2-bin and icnsutils).
#
# Both files are made on every platform, in the target talvex_macos_files, so that the tests
# check them where no Mac is at hand; only on macOS do they go into the bundle.
#
# Included from src/main/CMakeLists.txt once the target talvex exists.

set(TALVEX_BUNDLE_DIR ${PROJECT_BINARY_DIR}/macos)
set(TALVEX_BUNDLE_NAME "Talvex Calculator")
set(TALVEX_BUNDLE_EXECUTABLE talvex)
set(TALVEX_BUNDLE_ICON talvex.icns)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/org.talvexcalculator.talvex.metainfo.xml
     talvex_metainfo_id REGEX "<id>")
string(REGEX REPLACE ".*<id>(.*)</id>.*" "\\1" TALVEX_BUNDLE_IDENTIFIER "${talvex_metainfo_id}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/macos/Info.plist.in
               ${TALVEX_BUNDLE_DIR}/Info.plist @ONLY)

# The sizes an .icns holds for the Finder and the Dock, up to 1024 (512 at double density).
set(TALVEX_ICNS_SIZES 16 32 48 128 256 512 1024)
find_program(TALVEX_RSVG_CONVERT rsvg-convert)
find_program(TALVEX_PNG2ICNS png2icns)
set(TALVEX_ICNS ${TALVEX_BUNDLE_DIR}/${TALVEX_BUNDLE_ICON})
if(TALVEX_RSVG_CONVERT AND TALVEX_PNG2ICNS)
  set(talvex_icns_pngs)
  set(talvex_icns_commands)
  foreach(talvex_size IN LISTS TALVEX_ICNS_SIZES)
    set(talvex_png ${TALVEX_BUNDLE_DIR}/icon-${talvex_size}.png)
    list(APPEND talvex_icns_pngs ${talvex_png})
    list(APPEND talvex_icns_commands
         COMMAND ${TALVEX_RSVG_CONVERT} -w ${talvex_size} -h ${talvex_size}
                 ${PROJECT_SOURCE_DIR}/packaging/talvex.svg -o ${talvex_png})
  endforeach()
  add_custom_command(
    OUTPUT ${TALVEX_ICNS}
    ${talvex_icns_commands}
    COMMAND ${TALVEX_PNG2ICNS} ${TALVEX_ICNS} ${talvex_icns_pngs}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/talvex.svg
    COMMENT "Drawing the macOS icon talvex.icns"
    VERBATIM)
elseif(APPLE)
  message(FATAL_ERROR "rsvg-convert and png2icns are needed for the app bundle's icon "
                      "(brew install librsvg libicns)")
else()
  message(STATUS "rsvg-convert or png2icns not found: the macOS icon is not made or checked")
  set(TALVEX_ICNS "")
endif()
# The tests find the files through the target's properties.
add_custom_target(talvex_macos_files ALL DEPENDS ${TALVEX_ICNS})
string(REPLACE ";" "," talvex_icns_size_list "${TALVEX_ICNS_SIZES}")
set_target_properties(talvex_macos_files PROPERTIES
  TALVEX_PLIST ${TALVEX_BUNDLE_DIR}/Info.plist
  TALVEX_ICNS "${TALVEX_ICNS}"
  TALVEX_ICNS_SIZES ${talvex_icns_size_list})

if(APPLE)
  set_target_properties(talvex PROPERTIES MACOSX_BUNDLE_INFO_PLIST ${TALVEX_BUNDLE_DIR}/Info.plist)
  target_sources(talvex PRIVATE ${TALVEX_ICNS})
  set_source_files_properties(${TALVEX_ICNS} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
endif()
