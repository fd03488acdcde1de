# The static libraries of tavro_library must form a graph without cycles, and
# each may include only its own headers and those of the libraries it links.
#
# tavro_check_library_graph() runs at the end of configuration: it fails on a
# link cycle, and writes the map (build tree's library-graph.txt) that the
# test "library_graph.layers" reads with scripts/check-layers, which checks
# the includes of every library against its links and layer.

# tavro_header_library(NAME HEADER...) makes the header-only library NAME of
# headers in the calling folder: they belong to NAME wherever they sit, so a
# library that includes one must link NAME.
function(tavro_header_library name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    set_property(GLOBAL APPEND PROPERTY TAVRO_HEADER_OWNERS "${relative}|${name}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TAVRO_LIBRARIES ${name})
endfunction()

# The libraries of tavro_library that TARGET links directly.
function(_tavro_direct_links target out)
  get_property(libraries GLOBAL PROPERTY TAVRO_LIBRARIES)
  # LINK_LIBRARIES holds the private and public links, INTERFACE_LINK_LIBRARIES
  # those of a header-only library.
  get_target_property(links ${target} LINK_LIBRARIES)
  get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  if(interface_links)
    list(APPEND links ${interface_links})
  endif()
  set(result "")
  if(links)
    foreach(link IN LISTS links)
      # $<TARGET_NAME_IF_EXISTS:X> and $<LINK_ONLY:X> name X.
      string(REGEX REPLACE "^\\$<[A-Z_]+:([^>]+)>$" "\\1" link "${link}")
      if(link IN_LIST libraries AND NOT link IN_LIST result)
        list(APPEND result ${link})
      endif()
    endforeach()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Depth-first walk from NODE; fails with the path of the first cycle found.
function(_tavro_visit node path)
  get_property(state GLOBAL PROPERTY _TAVRO_GRAPH_STATE_${node})
  if(state STREQUAL "done")
    return()
  endif()
  if(state STREQUAL "open")
    list(APPEND path ${node})
    list(JOIN path " -> " text)
    message(FATAL_ERROR "The static libraries link in a cycle: ${text}")
  endif()
  set_property(GLOBAL PROPERTY _TAVRO_GRAPH_STATE_${node} open)
  _tavro_direct_links(${node} links)
  set(next_path ${path} ${node})
  foreach(next IN LISTS links)
    _tavro_visit(${next} "${next_path}")
  endforeach()
  set_property(GLOBAL PROPERTY _TAVRO_GRAPH_STATE_${node} done)
endfunction()

function(tavro_check_library_graph)
  get_property(libraries GLOBAL PROPERTY TAVRO_LIBRARIES)
  foreach(library IN LISTS libraries)
    _tavro_visit(${library} "")
  endforeach()

  # One line per library: name|folders|directly linked libraries, folders
  # relative to the source root.
  set(map "")
  foreach(library IN LISTS libraries)
    get_target_property(sources ${library} SOURCES)
    if(NOT sources)
      set(sources "")
    endif()
    set(folders "")
    foreach(source IN LISTS sources)
      get_filename_component(folder "${source}" DIRECTORY)
      file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
      if(NOT folder MATCHES "^\\.\\." AND NOT folder IN_LIST folders)
        list(APPEND folders "${folder}")
      endif()
    endforeach()
    _tavro_direct_links(${library} links)
    list(JOIN folders "," folders)
    list(JOIN links "," links)
    string(APPEND map "${library}|${folders}|${links}\n")
  endforeach()
  # Headers of header-only libraries: @header|library.
  get_property(owners GLOBAL PROPERTY TAVRO_HEADER_OWNERS)
  foreach(owner IN LISTS owners)
    string(APPEND map "@${owner}\n")
  endforeach()
  set(file "${PROJECT_BINARY_DIR}/library-graph.txt")
  file(WRITE "${file}" "${map}")
  if(TAVRO_TESTS)
    find_program(TAVRO_PYTHON3 python3 REQUIRED)
    add_test(NAME library_graph.layers
      COMMAND "${TAVRO_PYTHON3}" "${PROJECT_SOURCE_DIR}/scripts/check-layers" "${PROJECT_BINARY_DIR}"
              "${PROJECT_SOURCE_DIR}")
    # The check itself, on a small tree with each fault.
    add_test(NAME library_graph.CheckFindsEachFault
      COMMAND "${TAVRO_PYTHON3}" "${PROJECT_SOURCE_DIR}/scripts/tests/check_layers_test.py")
  endif()
endfunction()
