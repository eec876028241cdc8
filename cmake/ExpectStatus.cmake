# Runs a program and fails unless it exits with STATUS and what it prints
# (standard output and error together) matches the regular expression OUTPUT.
#   cmake -DPROGRAM=... [-DEMULATOR=...] [-DARGS="a;b"] -DSTATUS=N -DOUTPUT=regex
#         -P ExpectStatus.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS} RESULT_VARIABLE status
                OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, ${STATUS} expected; it printed:\n${printed}")
endif()
if(NOT printed MATCHES "${OUTPUT}")
  message(FATAL_ERROR "the output does not match '${OUTPUT}':\n${printed}")
endif()
