# Small helpers shared by every folder of the build.

# Collects the C++ sources of a folder (recursively) so that adding a class file
# needs no edit of the build files. EXCLUDE takes regular expressions matched
# against the path relative to DIR.
function(tb_collect_sources out)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h" "${ARG_DIR}/*.c" "${ARG_DIR}/*.qrc" "${ARG_DIR}/*.ui")
  set(kept "")
  foreach(f IN LISTS found)
    file(RELATIVE_PATH rel "${ARG_DIR}" "${f}")
    set(skip FALSE)
    foreach(pattern IN LISTS ARG_EXCLUDE)
      if(rel MATCHES "${pattern}")
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND kept "${f}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

# A library that is STATIC once its folder holds sources and INTERFACE before.
function(tb_add_folder_library name)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  tb_collect_sources(srcs DIR "${ARG_DIR}" EXCLUDE ${ARG_EXCLUDE})
  set(has_cpp FALSE)
  foreach(f IN LISTS srcs)
    if(f MATCHES "\\.(cpp|c)$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${ARG_DIR}")
    tb_autogen_follows_sources(${name} ${srcs})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${ARG_DIR}")
  endif()
endfunction()

# Links a library PUBLIC or INTERFACE, whichever its kind allows.
function(tb_link_public name)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# Links libraries that only the library's own sources compile against: its
# users link them too, but their headers and definitions stay behind the
# library. A library without sources yet passes them on for linking only.
function(tb_link_private name)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    foreach(lib IN LISTS ARGN)
      target_link_libraries(${name} INTERFACE "$<LINK_ONLY:${lib}>")
    endforeach()
  else()
    target_link_libraries(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# With globbed sources a new header can reach a target without moc seeing it:
# the autogen step re-runs only when a file it already knew changes. When the
# glob finds a different set of files, its stamp is removed so it runs again.
function(tb_autogen_follows_sources target)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  string(JOIN "\n" content ${ARGN})
  set(previous "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" previous)
  endif()
  if(NOT previous STREQUAL content)
    file(WRITE "${list_file}" "${content}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()
