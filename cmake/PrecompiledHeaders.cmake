# Precompiled headers of the standard library, Boost, Eigen and GoogleTest.
#
# Most translation units parse the same few thousand third-party headers
# (Boost.Function, Boost.Any and Boost.Optional with the core headers,
# GoogleTest with every test). Two targets each precompile them once per tree: TsLibraryPch for the
# libraries of tavro_library and TsTestPch for the test programs of
# tavro_tests, which reuse them (REUSE_FROM). The project's own headers stay
# out: a change to one rebuilds only what includes it. So does <iostream>,
# whose static initialiser every library source would otherwise get.
#
# A precompiled header is used only where the compiler's options match the
# ones it was made with (GCC warns through -Winvalid-pch otherwise), so the
# users get what the precompiled ones have: -pthread (it defines _REENTRANT,
# to which these headers do not otherwise react) and Boost's usage
# requirements. Sources with compile options of their own skip it.
#
# ccache caches the precompiled headers and the compiles that use them with
# the sloppiness set in the top CMakeLists.txt.

set(TAVRO_PCH_LIBRARY_HEADERS
  <algorithm> <any> <array> <atomic> <chrono> <cmath> <complex> <condition_variable> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <istream> <limits> <list> <map>
  <memory> <mutex> <optional> <ostream> <set> <sstream> <string> <thread> <tuple> <unordered_map>
  <unordered_set> <utility> <variant> <vector>
  <boost/any.hpp> <boost/function.hpp> <boost/optional.hpp> <boost/variant.hpp> <boost/visit_each.hpp>
  <eigen3/Eigen/Dense>)
set(TAVRO_PCH_TEST_HEADERS ${TAVRO_PCH_LIBRARY_HEADERS} <gtest/gtest.h>)

# GCC only: the clang fuzz tree builds without them.
set(TAVRO_PCH OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TAVRO_PCH ON)
endif()

# _tavro_pch_target(NAME HEADERS...) makes the OBJECT library NAME that only
# precompiles the headers.
function(_tavro_pch_target name)
  add_library(${name} OBJECT "${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp")
  target_precompile_headers(${name} PRIVATE ${ARGN})
  target_compile_options(${name} PRIVATE -pthread)
  target_link_libraries(${name} PRIVATE Boost::boost)
endfunction()

function(tavro_make_pch_targets)
  if(NOT TAVRO_PCH)
    return()
  endif()
  _tavro_pch_target(TsLibraryPch ${TAVRO_PCH_LIBRARY_HEADERS})
  if(TAVRO_TESTS)
    _tavro_pch_target(TsTestPch ${TAVRO_PCH_TEST_HEADERS})
    target_link_libraries(TsTestPch PRIVATE GTest::gtest)
    # Made as the test programs' objects are: position-independent code for
    # an executable.
    set_target_properties(TsTestPch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(TsTestPch PRIVATE -fPIE)
  endif()
endfunction()

# _tavro_pch_skip_own_options(TARGET) runs at the end of the calling
# folder's CMakeLists.txt: the target's sources with compile options of their
# own (-fno-math-errno, say) are compiled without the precompiled header.
function(_tavro_pch_skip_own_options target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_source_file_property(options "${source}" COMPILE_OPTIONS)
    get_source_file_property(flags "${source}" COMPILE_FLAGS)
    if(options OR flags)
      set_source_files_properties("${source}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# tavro_use_pch(TARGET OWNER) lets TARGET use the precompiled headers of
# OWNER (TsLibraryPch or TsTestPch).
function(tavro_use_pch target owner)
  if(NOT TARGET ${owner})
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  target_compile_options(${target} PRIVATE -pthread)
  target_link_libraries(${target} PRIVATE Boost::boost)
  # A deferred call's arguments are evaluated when it runs: the name goes in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _tavro_pch_skip_own_options [[${target}]])")
endfunction()
