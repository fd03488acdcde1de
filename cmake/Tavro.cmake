# Helpers shared by every subsystem's CMakeLists.txt.
#
# tavro_library(NAME DIR ...) makes a static library of every .cpp in the
# folder (not recursing into tests/), with the repository root on the include
# path so that headers are included as "TsBase/Util/String.h".
# Further arguments are extra source folders, relative to the calling folder.
function(tavro_library name)
  set(dirs "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(extra IN LISTS ARGN)
    list(APPEND dirs "${CMAKE_CURRENT_SOURCE_DIR}/${extra}")
  endforeach()
  set(sources "")
  foreach(d IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS "${d}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  tavro_use_pch(${name} TsLibraryPch)
  # Checked for cycles by tavro_check_library_graph (cmake/LibraryGraph.cmake).
  set_property(GLOBAL APPEND PROPERTY TAVRO_LIBRARIES ${name})
endfunction()

# tavro_bench(NAME LIBS...) makes bench/NAME.cpp into the Google Benchmark
# program bench_NAME.
function(tavro_bench name)
  add_executable(bench_${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
  target_link_libraries(bench_${name} PRIVATE ${ARGN} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# tavro_tests(NAME LIBS... [FIXTURE name]) makes one GoogleTest program of
# every .cpp in the calling folder's tests/ subfolder, linked against the given
# libraries, and registers its cases with CTest; each case requires the named
# CTest fixture.
function(tavro_tests name)
  if(NOT TAVRO_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 T "" "FIXTURE" "")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TAVRO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  tavro_use_pch(${name} TsTestPch)
  # Sanitizer options and the test home come from TsTestEnvironment: the
  # discovered tests' properties cannot carry a list such as ENVIRONMENT.
  target_link_libraries(${name} PRIVATE TsTestEnvironment)
  # The cases are listed when the program is linked, in parallel with the
  # rest of the build, rather than one program after another when ctest
  # starts. The timeout leaves room for a loaded machine.
  tavro_portable_test_definitions(${name})
  # Registered once the folder has added all its links (a deferred call): a
  # program that can make an exciter waits for the exciter's models.
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL _tavro_discover_tests [[${name}]] [[${T_FIXTURE}]])")
endfunction()

# The exciter's library, and the fixture that fills the test home's cache
# with small models of every rate the tests use (plugin-shell). An exciter
# made before it, or at a rate it lacks, builds full-size models there in the
# background while its test runs, and may write them after the fixture did.
set(TAVRO_EXCITER_LIBRARY TsDspModules)
set(TAVRO_EXCITER_MODELS_FIXTURE TavroPluginExciterModels)

# Whether TARGET links LIBRARY, directly or through what it links.
function(_tavro_links_library target library out)
  set(seen ${target})
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue node)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${node} ${property})
      if(NOT links)
        continue()
      endif()
      foreach(link IN LISTS links)
        # $<LINK_ONLY:X> and $<TARGET_NAME_IF_EXISTS:X> name X.
        string(REGEX REPLACE "^\\$<[A-Z_]+:([^>]+)>$" "\\1" link "${link}")
        if(link STREQUAL library)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
        if(TARGET ${link} AND NOT link IN_LIST seen)
          list(APPEND seen ${link})
          list(APPEND queue ${link})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# A program's cases take one fixture (the discovered tests' properties carry
# no list): one that makes exciters takes the models' fixture, which is set up
# after the chain's own models.
function(_tavro_discover_tests name fixture)
  _tavro_links_library(${name} ${TAVRO_EXCITER_LIBRARY} makes_exciters)
  if(makes_exciters AND NOT fixture)
    set(fixture ${TAVRO_EXCITER_MODELS_FIXTURE})
  elseif(makes_exciters AND NOT fixture STREQUAL TAVRO_EXCITER_MODELS_FIXTURE)
    message(FATAL_ERROR "${name} can make exciters: its cases require ${TAVRO_EXCITER_MODELS_FIXTURE}, "
                        "not ${fixture}")
  endif()
  set(fixture_properties "")
  if(fixture)
    set(fixture_properties FIXTURES_REQUIRED "${fixture}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE POST_BUILD
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES ${fixture_properties})
endfunction()

# tavro_portable_test_definitions(NAME) makes the test program's compile
# commands name no folder of the tree, once every folder has added its
# definitions (a deferred call), so that a clone elsewhere finds what another
# clone compiled in the compiler cache:
# - the folders the tests read and write through shared test headers (their
#   data and golden failures) become paths relative to the program's folder,
#   where ctest runs it and TsTestEnvironment moves it at start;
# - any other definition that names a path of the tree (a test library's,
#   say) goes only to the sources that name the macro or include a header
#   beside them that does. Those files are configure dependencies: a source
#   that comes to name such a macro gets its definition.
set(TAVRO_RELATIVE_TEST_PATHS TAVRO_TEST_DATA_DIR TAVRO_GOLDEN_OUTPUT_DIR)
function(tavro_portable_test_definitions name)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _tavro_portable_test_definitions [[${name}]])")
endfunction()

function(_tavro_portable_test_definitions name)
  get_target_property(folder ${name} BINARY_DIR)
  get_target_property(source_folder ${name} SOURCE_DIR)
  get_target_property(definitions ${name} COMPILE_DEFINITIONS)
  if(NOT definitions)
    return()
  endif()
  set(kept "")
  set(moved "")
  foreach(definition IN LISTS definitions)
    string(FIND "${definition}" "${PROJECT_SOURCE_DIR}/" in_source)
    string(FIND "${definition}" "${PROJECT_BINARY_DIR}/" in_build)
    if(definition MATCHES "^([A-Za-z_0-9]+)=\"(/[^\"$<>]*)\"$"
       AND CMAKE_MATCH_1 IN_LIST TAVRO_RELATIVE_TEST_PATHS)
      set(macro "${CMAKE_MATCH_1}")
      file(RELATIVE_PATH path "${folder}" "${CMAKE_MATCH_2}")
      if(path STREQUAL "")
        set(path ".")
      endif()
      list(APPEND kept "${macro}=\"${path}\"")
    elseif(definition MATCHES "^[A-Za-z_0-9]+="
           AND (definition MATCHES "\\$<TARGET_" OR NOT in_source EQUAL -1 OR NOT in_build EQUAL -1))
      list(APPEND moved "${definition}")
    else()
      list(APPEND kept "${definition}")
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY COMPILE_DEFINITIONS "${kept}")
  if(NOT moved)
    return()
  endif()

  get_target_property(sources ${name} SOURCES)
  set(cpps "")
  set(headers "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_folder}")
    if(NOT EXISTS "${path}" OR NOT path MATCHES "\\.(cpp|cc|cxx|c)$")
      continue()
    endif()
    list(APPEND cpps "${path}")
    get_filename_component(dir "${path}" DIRECTORY)
    file(GLOB found "${dir}/*.h" "${dir}/*.hpp")
    list(APPEND headers ${found})
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${cpps} ${headers})
  set(index 0)
  foreach(file IN LISTS cpps headers)
    file(READ "${file}" text_${index})
    set(index_of_${index} "${file}")
    math(EXPR index "${index} + 1")
  endforeach()
  list(LENGTH cpps cpp_count)

  foreach(definition IN LISTS moved)
    string(REGEX MATCH "^[A-Za-z_0-9]+" macro "${definition}")
    # What a source may name: the macro, or a header that names it (or
    # names such a header).
    set(names "${macro}")
    set(carriers "")
    set(grown TRUE)
    while(grown)
      set(grown FALSE)
      set(i ${cpp_count})
      foreach(header IN LISTS headers)
        if(NOT header IN_LIST carriers)
          foreach(each IN LISTS names)
            string(FIND "${text_${i}}" "${each}" at)
            if(NOT at EQUAL -1)
              list(APPEND carriers "${header}")
              get_filename_component(base "${header}" NAME)
              list(APPEND names "${base}")
              set(grown TRUE)
              break()
            endif()
          endforeach()
        endif()
        math(EXPR i "${i} + 1")
      endforeach()
    endwhile()
    set(i 0)
    foreach(cpp IN LISTS cpps)
      foreach(each IN LISTS names)
        string(FIND "${text_${i}}" "${each}" at)
        if(NOT at EQUAL -1)
          set_property(SOURCE "${cpp}" TARGET_DIRECTORY ${name} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
          break()
        endif()
      endforeach()
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
endfunction()

# tavro_pkg_config_isystem(PREFIX) follows pkg_check_modules(PREFIX ...): the
# -isystem folders of the module's other flags become include folders, as the
# module finder makes them when it runs pkg-config, but not when a later
# configure reuses its cached result. Otherwise the second configure of a
# tree moves those folders in every compile command that uses the module,
# and all of them are compiled again (and miss the compiler cache of trees
# configured once, such as a fresh clone's).
function(tavro_pkg_config_isystem prefix)
  set(flags "")
  set(includes "${${prefix}_INCLUDE_DIRS}")
  set(next_is_folder FALSE)
  foreach(flag IN LISTS ${prefix}_CFLAGS_OTHER)
    if(next_is_folder)
      set(next_is_folder FALSE)
      list(APPEND includes "${flag}")
    elseif(flag STREQUAL "-isystem")
      set(next_is_folder TRUE)
    elseif(flag MATCHES "^-isystem(.+)$")
      list(APPEND includes "${CMAKE_MATCH_1}")
    else()
      list(APPEND flags "${flag}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES includes)
  set(${prefix}_INCLUDE_DIRS "${includes}" PARENT_SCOPE)
  set(${prefix}_CFLAGS_OTHER "${flags}" PARENT_SCOPE)
  if(TARGET PkgConfig::${prefix})
    set_property(TARGET PkgConfig::${prefix} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${includes}")
    set_property(TARGET PkgConfig::${prefix} PROPERTY INTERFACE_COMPILE_OPTIONS "${flags}")
  endif()
endfunction()

# tavro_embed_resources(TARGET FOLDER [FOLDER...]) packs every file under the
# folders (relative to the calling folder) into the resource archive and links
# it into TARGET, where Util::ResourceManager::LoadArchive finds it. A file of
# a later folder replaces the file of the same name in an earlier one.
function(tavro_embed_resources target folder)
  if(NOT TARGET tavro_resource_packer)
    add_executable(tavro_resource_packer "${PROJECT_SOURCE_DIR}/TsBase/Util/ResourcePacker/ResourcePacker.cpp")
    target_link_libraries(tavro_resource_packer PRIVATE TsBaseUtil)
  endif()
  set(folders)
  set(inputs)
  foreach(each IN ITEMS ${folder} ${ARGN})
    get_filename_component(each "${each}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${each}/*")
    list(APPEND folders "${each}")
    list(APPEND inputs ${found})
  endforeach()
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  add_custom_command(OUTPUT "${generated}"
    COMMAND tavro_resource_packer ${folders} "${generated}"
    DEPENDS tavro_resource_packer ${inputs}
    COMMENT "Packing the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
  # A byte array and one call: the precompiled headers would only add work.
  set_source_files_properties("${generated}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_link_libraries(${target} PRIVATE TsBaseUtil)
endfunction()

# tavro_app_resources(TARGET) embeds the standalone application's resources:
# Shared/resources with the application's own DSP set description over it.
# The application's set is the suite's set plus the track fade, made here
# from the shared description so that the plug-ins' set stays as it is.
function(tavro_app_resources target)
  set(shared "${PROJECT_SOURCE_DIR}/Shared/resources/DSP/DSPSet.xml")
  set(folder "${PROJECT_BINARY_DIR}/app-resources")
  file(READ "${shared}" description)
  set(before "  <Element Name=\"Dither\" ")
  string(FIND "${description}" "${before}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "tavro_app_resources: no Dither element in ${shared}")
  endif()
  string(CONCAT fade
    "  <Element Name=\"Fade In Out\" IsPostChain=\"true\">\n"
    "    <Child Name=\"Fade In Out\">\n"
    "      <Parameter Type=\"enum\" ID=\"Fade In Type\" ChildParamID=\"Fade In Type\" Min=\"0\" Max=\"3\" Default=\"3\">\n"
    "        <Value Caption=\"Log\"/>\n"
    "        <Value Caption=\"Linear\"/>\n"
    "        <Value Caption=\"Cosine\"/>\n"
    "        <Value Caption=\"Equal power\"/>\n"
    "      </Parameter>\n"
    "      <Parameter Type=\"enum\" ID=\"Fade Out Type\" ChildParamID=\"Fade Out Type\" Min=\"0\" Max=\"3\" Default=\"3\">\n"
    "        <Value Caption=\"Log\"/>\n"
    "        <Value Caption=\"Linear\"/>\n"
    "        <Value Caption=\"Cosine\"/>\n"
    "        <Value Caption=\"Equal power\"/>\n"
    "      </Parameter>\n"
    "    </Child>\n"
    "  </Element>\n")
  string(REPLACE "${before}" "${fade}${before}" description "${description}")
  # Written only when it changed, so the archives are not packed again on
  # every configure.
  file(WRITE "${PROJECT_BINARY_DIR}/app-resources-DSPSet.xml" "${description}")
  configure_file("${PROJECT_BINARY_DIR}/app-resources-DSPSet.xml" "${folder}/DSP/DSPSet.xml" COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${shared}")
  tavro_embed_resources(${target} "${PROJECT_SOURCE_DIR}/Shared/resources" "${folder}")
endfunction()

# tavro_module_plugin(NAME HEADER FACTORY) makes a plug-in deliverable from
# the calling folder's *.cpp: the library NAMECode of that code (which the
# shell's tests also link), and the module NAME, which adds the shell's entry
# and exports only PluginCoreCallback. HEADER declares the deliverable's
# factory accessor FACTORY. The module embeds the product's resources
# (Shared/resources).
function(tavro_module_plugin name header factory)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name}Code STATIC ${sources})
  target_link_libraries(${name}Code PUBLIC TsPluginShell)
  add_library(${name} MODULE "${PROJECT_SOURCE_DIR}/plugin-shell/entry/PluginEntry.cpp")
  target_compile_definitions(${name} PRIVATE TAVRO_PLUGIN_HEADER="${header}" TAVRO_PLUGIN_FACTORY=${factory})
  target_link_libraries(${name} PRIVATE ${name}Code)
  set(exports "${PROJECT_SOURCE_DIR}/plugin-shell/exports.map")
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${TAVRO_PLUGIN_FOLDER}"
    LINK_DEPENDS "${exports}")
  if(TAVRO_PACKED_RELOCATIONS)
    target_link_options(${name} PRIVATE -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
  endif()
  # A module's link takes about 2 GB (GNU ld, sanitizer tree): the pool keeps
  # a parallel build from linking all of them at once.
  set_property(TARGET ${name} PROPERTY JOB_POOL_LINK tavro_module_link)
  target_link_options(${name} PRIVATE "-Wl,--version-script=${exports}")
  tavro_embed_resources(${name} "${PROJECT_SOURCE_DIR}/Shared/resources")
  set_property(GLOBAL APPEND PROPERTY TAVRO_PLUGIN_DELIVERABLES ${name})
endfunction()

# tavro_link_tinyxml(TARGET) links TinyXML (through pkg-config when it has a
# module file, else by header and library).
function(tavro_link_tinyxml target)
  pkg_check_modules(TINYXML tinyxml)
  if(TINYXML_FOUND)
    target_include_directories(${target} PUBLIC ${TINYXML_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ${TINYXML_LIBRARIES})
  else()
    find_path(TINYXML_HEADER tinyxml.h REQUIRED)
    find_library(TINYXML_LIBRARY tinyxml REQUIRED)
    target_include_directories(${target} PUBLIC ${TINYXML_HEADER})
    target_link_libraries(${target} PUBLIC ${TINYXML_LIBRARY})
  endif()
endfunction()

# tavro_widget_tests(NAME [FIXTURE name]) makes the calling folder's tests/
# into a test program linked against the widgets, with the test font and the
# folder that receives the actual and diff images of failed golden
# comparisons; each case requires the named CTest fixture.
function(tavro_widget_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 W "" "FIXTURE" "")
  if(W_FIXTURE)
    tavro_tests(${name} TsUiWidgets FIXTURE ${W_FIXTURE})
  else()
    tavro_tests(${name} TsUiWidgets)
  endif()
  if(TARGET ${name})
    # The loopback test-automation server and its client, for the event reports.
    target_link_libraries(${name} PRIVATE TsTestAutomationClient)
    target_compile_definitions(${name} PRIVATE
      TAVRO_TEST_FONT_DIR="/usr/share/fonts/truetype/dejavu"
      TAVRO_GOLDEN_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/golden-failures")
  endif()
endfunction()

# tavro_simd_form_tests(NAME [FORMS forms...] [FILTER pattern] SOURCES files... LIBS libs...)
# builds the given kernel units and their tests once per form of the vector
# kernels (see math/Simd.h) into the programs NAMEBaseline_tests, NAMEV3_tests
# and NAMEV4_tests, so that every form a kernel has runs on any machine that
# can run it. FORMS keeps some of Baseline, V3 and V4 (kernels with no
# AVX-512 variant run their AVX2 one in the library's tests wherever the
# processor has it, so their baseline form is the one left to build).
# FILTER (a gtest filter) keeps the cases that compare kernels with their
# plain references where a test file also holds slow cases of whole
# processors. The units' objects come before the libraries on the link line, so they stand
# for the libraries' own objects of the same units; source properties
# (floating-point contraction) are those of the calling folder.
# The two vector forms exist where gcc builds the variants (not under clang
# nor ThreadSanitizer, where the kernels are baseline code alone); a form the
# processor cannot run skips every case, saying so (tests/support/SimdForm.cpp).
function(tavro_simd_form_tests name)
  if(NOT TAVRO_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 F "" "FILTER" "FORMS;SOURCES;LIBS")
  set(forms Baseline)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND NOT TAVRO_TSAN)
    list(APPEND forms V3 V4)
  endif()
  if(F_FORMS)
    string(REPLACE ";" "|" kept "${F_FORMS}")
    list(FILTER forms INCLUDE REGEX "^(${kept})$")
  endif()
  set(skipped 77)
  set(filter)
  if(F_FILTER)
    set(filter TEST_FILTER "${F_FILTER}")
  endif()
  foreach(form IN LISTS forms)
    set(program ${name}${form}_tests)
    add_executable(${program} ${F_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/SimdForm.cpp")
    if(form STREQUAL "Baseline")
      target_compile_definitions(${program} PRIVATE TAVRO_NO_SIMD_DISPATCH)
    else()
      string(SUBSTRING "${form}" 1 1 level)
      target_compile_definitions(${program} PRIVATE TAVRO_SIMD_FORM=${level})
    endif()
    target_compile_definitions(${program} PRIVATE TAVRO_SIMD_FORM_SKIPPED=${skipped})
    target_include_directories(${program} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${program} PRIVATE ${F_LIBS} GTest::gtest GTest::gmock TsTestEnvironment)
    gtest_discover_tests(${program}
      DISCOVERY_MODE POST_BUILD
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${form}."
      ${filter}
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      PROPERTIES SKIP_RETURN_CODE ${skipped})
  endforeach()
endfunction()
