# cmake -DSOURCE=... -DFOLDER=... -DGENERATOR=... -DARGS=a|b|... [-DONCE=ON] -P ReconfigureCheck.cmake
#
# Configures the source tree twice into FOLDER and fails when the second
# configure writes other compile commands than the first: every `make test`
# configures its tree again, and a command that changes between the two
# compiles its source once more and misses the compiler cache of trees that
# were configured only once. On a failure the first configure's files stay
# beside the second's (NAME.first).
#
# With ONCE, configures the tree once and fails only when that fails: the
# trees that `make run` and `make bench` build have no test targets, and a
# step that names one fails only there.
foreach(var SOURCE FOLDER GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ReconfigureCheck: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" ARGS "${ARGS}")
file(REMOVE_RECURSE "${FOLDER}")
set(files compile_commands.json CMakeFiles/rules.ninja)
set(runs 1 2)
if(ONCE)
  set(runs 1)
endif()
foreach(run IN LISTS runs)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${FOLDER}" -G "${GENERATOR}" ${ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure ${run} with${ARGS} failed:\n${output}")
  endif()
  if(ONCE)
    file(REMOVE_RECURSE "${FOLDER}")
    return()
  endif()
  if(run EQUAL 1)
    foreach(file IN LISTS files)
      file(COPY_FILE "${FOLDER}/${file}" "${FOLDER}/${file}.first")
    endforeach()
  endif()
endforeach()
set(different "")
foreach(file IN LISTS files)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${FOLDER}/${file}.first" "${FOLDER}/${file}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(APPEND different " ${FOLDER}/${file}")
  endif()
endforeach()
if(different)
  message(FATAL_ERROR "the second configure changed the compile commands (see the .first files beside):${different}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
