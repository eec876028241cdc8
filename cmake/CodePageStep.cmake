# Runs the code-page step on a copy of a built library beside a file of the
# user's named as a temporary might be, and fails unless the step succeeds,
# reads the code page in decimal (01252 is 1252, so the library, which has
# it already, stays byte for byte the same), and leaves that file and no
# other beside the library.
#   cmake -DPROGRAM=... -DLIBRARY=brevane.dll -DWORK=dir -P CodePageStep.cmake
if(NOT EXISTS "${LIBRARY}")
  message("no Windows build of ${LIBRARY}")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${LIBRARY}" "${WORK}/skin.dll")
file(WRITE "${WORK}/skin.dll.codepage-partial" "the user's own")
execute_process(COMMAND ${PROGRAM} "${WORK}/skin.dll" 01252 RESULT_VARIABLE status
                OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
if(NOT status STREQUAL 0)
  message(FATAL_ERROR "exit status ${status}, 0 expected; it printed:\n${printed}")
endif()
file(SHA256 "${LIBRARY}" before)
file(SHA256 "${WORK}/skin.dll" after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "code page 01252 changed a library that has code page 1252 already")
endif()
file(READ "${WORK}/skin.dll.codepage-partial" kept)
file(GLOB left RELATIVE "${WORK}" "${WORK}/*" "${WORK}/.*")
list(SORT left)
if(NOT kept STREQUAL "the user's own" OR NOT left STREQUAL "skin.dll;skin.dll.codepage-partial")
  message(FATAL_ERROR "beside the library: ${left}; the user's file holds '${kept}'")
endif()
file(REMOVE_RECURSE "${WORK}")
