# cmake -DSOURCE=... -DFOLDER=... -DGENERATOR=... -DARGS=a|b|... -P ConfigureCheck.cmake
#
# Configures the source tree once into FOLDER with ARGS and fails when the
# configure fails: the trees that `make run` and `make bench` build have no
# test targets, and a step that names one fails only there.
foreach(var SOURCE FOLDER GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ConfigureCheck: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" ARGS "${ARGS}")
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${FOLDER}" -G "${GENERATOR}" ${ARGS}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the configure with${ARGS} failed:\n${output}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
