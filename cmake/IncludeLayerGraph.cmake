# SPDX-License-Identifier: MIT
# The layers of src/ as the build's targets link them, for the include-layer check
# (cmake/IncludeLayers.cmake): a layer is the folder of a library's or a program's sources,
# and it may include the headers of its own layer and of every layer that it links, directly
# or through another. Qt's headers belong to the layers whose targets link Qt, Boost's to those
# whose targets have Boost's include folder.

# The layer of path (relative to src/, or as a quoted include names it) in out: its folder, but
# agreement_page for agreement/agreement_page.*, a library of its own beside the agreement;
# empty when the path names no folder.
function(talvex_layer_of path out)
  if(path MATCHES "^agreement/agreement_page\\.")
    set(${out} agreement_page PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The targets defined in folder and the folders below it, in targets_out.
function(talvex_targets_under folder targets_out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    talvex_targets_under(${subfolder} below)
    list(APPEND targets ${below})
  endforeach()
  set(${targets_out} ${targets} PARENT_SCOPE)
endfunction()

# The layer of target (the layer of its first source under src/) in out; empty for a target
# without sources there (an interface library).
function(talvex_layer_of_target target source_dir out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${target_dir})
    file(RELATIVE_PATH relative ${source_dir} ${source})
    if(NOT relative MATCHES "^\\.\\./")
      talvex_layer_of(${relative} layer)
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Writes output, a script that sets for the check, for each layer L of the targets under
# source_dir: layer_L, the layers it may include (its own among them); qt_layers and
# boost_layers; and unbuilt_layers, the folders of source_dir that hold no target of this
# build (the window's, without TALVEX_WITH_UI).
function(talvex_write_include_layers source_dir output)
  talvex_targets_under(${source_dir} targets)
  set(layers "")
  foreach(target IN LISTS targets)
    talvex_layer_of_target(${target} ${source_dir} layer)
    if(layer)
      set(layer_of_${target} ${layer})
      list(APPEND layers ${layer})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES layers)

  set(text "# Written by cmake/IncludeLayerGraph.cmake from the targets' link libraries.\n")
  set(qt_layers "")
  set(boost_layers "")
  foreach(layer IN LISTS layers)
    # Every target of the layer, and all that they link, transitively.
    set(pending "")
    foreach(target IN LISTS targets)
      if(layer_of_${target} STREQUAL layer)
        list(APPEND pending ${target})
      endif()
    endforeach()
    set(seen "")
    set(allowed ${layer})
    while(pending)
      list(POP_FRONT pending target)
      if(target IN_LIST seen OR target MATCHES "^\\$<")
        continue()
      endif()
      list(APPEND seen ${target})
      if(target MATCHES "^Qt[0-9]*::")
        list(APPEND qt_layers ${layer})
        continue()
      endif()
      if(NOT TARGET ${target})
        continue()
      endif()
      if(DEFINED layer_of_${target})
        list(APPEND allowed ${layer_of_${target}})
      endif()
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        # Boost's include folder is a private one: the layer's own targets count, not those
        # it links.
        get_target_property(directories ${target} INCLUDE_DIRECTORIES)
        if(layer_of_${target} STREQUAL layer AND directories MATCHES "boost-include")
          list(APPEND boost_layers ${layer})
        endif()
        get_target_property(linked ${target} LINK_LIBRARIES)
      else()
        get_target_property(linked ${target} INTERFACE_LINK_LIBRARIES)
      endif()
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endwhile()
    list(REMOVE_DUPLICATES allowed)
    list(SORT allowed)
    string(APPEND text "set(layer_${layer} ${allowed})\n")
  endforeach()
  list(REMOVE_DUPLICATES qt_layers)
  list(REMOVE_DUPLICATES boost_layers)

  file(GLOB entries RELATIVE ${source_dir} ${source_dir}/*)
  set(unbuilt "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${source_dir}/${entry} AND NOT entry IN_LIST layers)
      list(APPEND unbuilt ${entry})
    endif()
  endforeach()
  string(APPEND text "set(qt_layers ${qt_layers})\nset(boost_layers ${boost_layers})\n"
         "set(unbuilt_layers ${unbuilt})\n")
  file(WRITE ${output} "${text}")
endfunction()
