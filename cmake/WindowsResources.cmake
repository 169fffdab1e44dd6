# SPDX-License-Identifier: MIT
# The Windows resources of the programs: the icon (an .ico made at build time from
# packaging/talvex.svg with rsvg-convert and ImageMagick), the application manifest and the
# version information.
#
#   talvex_windows_resources(TARGET "File description")
#
# Without rsvg-convert or ImageMagick the programs get no icon, and configuring says so.

set(TALVEX_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/talvex.svg)
set(TALVEX_ICON ${PROJECT_BINARY_DIR}/packaging/talvex.ico)
find_program(TALVEX_RSVG_CONVERT rsvg-convert)
find_program(TALVEX_IMAGEMAGICK NAMES magick convert)

if(TALVEX_RSVG_CONVERT AND TALVEX_IMAGEMAGICK)
  # One picture per size that Windows asks for (list, small and large icons, Explorer's tiles).
  set(talvex_icon_sizes 16 20 24 32 40 48 64 256)
  set(talvex_icon_commands)
  set(talvex_icon_pngs)
  foreach(size IN LISTS talvex_icon_sizes)
    set(png ${PROJECT_BINARY_DIR}/packaging/icon-${size}.png)
    list(APPEND talvex_icon_commands
         COMMAND ${TALVEX_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TALVEX_ICON_SVG})
    list(APPEND talvex_icon_pngs ${png})
  endforeach()
  add_custom_command(
    OUTPUT ${TALVEX_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    ${talvex_icon_commands}
    COMMAND ${TALVEX_IMAGEMAGICK} ${talvex_icon_pngs} ${TALVEX_ICON}
    DEPENDS ${TALVEX_ICON_SVG}
    COMMENT "Making the program icon talvex.ico"
    VERBATIM)
  add_custom_target(talvex_icon DEPENDS ${TALVEX_ICON})
else()
  message(WARNING "rsvg-convert or ImageMagick not found: the Windows programs get no icon")
endif()

function(talvex_windows_resources target description)
  get_target_property(talvex_output_name ${target} OUTPUT_NAME)
  if(NOT talvex_output_name)
    set(talvex_output_name ${target})
  endif()
  set(TALVEX_RC_NAME ${talvex_output_name})
  set(TALVEX_RC_FILE ${talvex_output_name}.exe)
  set(TALVEX_RC_DESCRIPTION ${description})
  set(TALVEX_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(TALVEX_RC_ICON_LINE "")
  if(TARGET talvex_icon)
    set(TALVEX_RC_ICON_LINE "1 ICON \"${TALVEX_ICON}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/talvex.manifest.in
                 ${TALVEX_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/talvex.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set(talvex_rc_depends ${TALVEX_RC_MANIFEST})
  if(TARGET talvex_icon)
    add_dependencies(${target} talvex_icon)
    list(APPEND talvex_rc_depends ${TALVEX_ICON})
  endif()
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
                              OBJECT_DEPENDS "${talvex_rc_depends}")
  if(MSVC)
    # The manifest comes from the resource script, not from the linker.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
