# Runs an artwork generator into an empty folder and fails unless it writes
# the committed files again byte for byte.
#   cmake -DTOOL=... -DOUT=... -DSOURCE=... -DFILES="a;b" -P CompareGenerated.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT} ${OUT}/bmp)
execute_process(COMMAND ${TOOL} ${OUT}/ RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed: ${status}")
endif()
foreach(name ${FILES})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${SOURCE}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name}: the generator no longer makes the committed file")
  endif()
endforeach()
