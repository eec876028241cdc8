# The decodes bench/run.sh --wasm-count counts (bench/wasm_count.cpp),
# built only on request, with the skin studio's toolchain and flags. With
# BREVANE_WASM_ZLIB_DIR, zlib's inflate from those sources (Debian's, as
# run.sh fetches them) is built the same way and counted beside ours.
set(BREVANE_WASM_ZLIB_DIR "" CACHE PATH "zlib's sources, for bench/run.sh --wasm-count")
add_executable(wasm_count EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/wasm_count.cpp)
target_link_libraries(wasm_count PRIVATE brevane_core)
set_target_properties(wasm_count PROPERTIES SUFFIX ".wasm")
if(BREVANE_WASM_ZLIB_DIR)
  set(zlib_sources)
  foreach(file adler32 crc32 inflate inftrees inffast zutil uncompr)
    list(APPEND zlib_sources ${BREVANE_WASM_ZLIB_DIR}/${file}.c)
  endforeach()
  add_library(wasm_count_zlib STATIC EXCLUDE_FROM_ALL ${zlib_sources})
  target_include_directories(wasm_count_zlib PUBLIC ${BREVANE_WASM_ZLIB_DIR})
  target_compile_options(wasm_count_zlib PRIVATE -w)  # not our code
  target_link_libraries(wasm_count PRIVATE wasm_count_zlib)
  target_compile_definitions(wasm_count PRIVATE WASM_COUNT_ZLIB)
endif()

# The counter itself, on a module counted by hand.
find_program(WASM_COUNT_PYTHON python3 REQUIRED)
add_test(NAME WasmInstrument.Counts COMMAND ${WASM_COUNT_PYTHON} ${CMAKE_SOURCE_DIR}/bench/wasm_instrument_test.py)
set_tests_properties(WasmInstrument.Counts PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: ")
