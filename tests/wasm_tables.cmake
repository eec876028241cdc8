# The pixel tables (the tests of the row filters, reconstruction and the
# converters) built as a wasm32-wasi command of the studio's toolchain and
# flags and run under Node's WASI, so that the SIMD128 loops the studio's
# module takes are checked against the scalar ones, as the SSE2 loops are
# natively. GoogleTest from Debian's sources, without threads, stream
# capture or death tests, which WASI has no means for.
set(GTEST_SOURCE_DIR /usr/src/googletest/googletest)
add_library(gtest_wasm STATIC EXCLUDE_FROM_ALL ${GTEST_SOURCE_DIR}/src/gtest-all.cc
            ${GTEST_SOURCE_DIR}/src/gtest_main.cc)
target_include_directories(gtest_wasm SYSTEM PUBLIC ${GTEST_SOURCE_DIR}/include
                           PRIVATE ${GTEST_SOURCE_DIR})
target_compile_definitions(gtest_wasm PUBLIC GTEST_HAS_PTHREAD=0 GTEST_HAS_STREAM_REDIRECTION=0
                           GTEST_HAS_DEATH_TEST=0)

# The differential tests' corpus and PngSuite run too, whose vector and
# scalar decodes must agree byte for byte (the comparisons with libpng and
# zlib need those libraries and stay native), and the inflate and Huffman
# tables.
add_executable(pixel_tables ${CMAKE_SOURCE_DIR}/tests/reconstruct_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/converters_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/differential_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/pngsuite_forms_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/inflate_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/huffman_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/attach.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/png_builder.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/png_filters.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/png_oracle.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/deflate_writer.cpp
               ${CMAKE_SOURCE_DIR}/fuzz/differential_check.cpp)
target_include_directories(pixel_tables PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(pixel_tables PRIVATE brevane_core skintool_files gtest_wasm)
set(BREVANE_PNGSUITE_DIR "${CMAKE_SOURCE_DIR}/../shared/pngsuite" CACHE PATH
    "PngSuite's folder; the PngSuite tests skip without it, and fail under CI=true")
get_filename_component(pngsuite_dir ${BREVANE_PNGSUITE_DIR} ABSOLUTE)
target_compile_definitions(pixel_tables PRIVATE BREVANE_PNGSUITE_DIR="${pngsuite_dir}")
# A command with main, not a reactor like the studio's module.
target_link_options(pixel_tables PRIVATE -mexec-model=command)
set_target_properties(pixel_tables PROPERTIES SUFFIX ".wasm")

find_program(PIXEL_TABLES_NODE NAMES node nodejs REQUIRED)
add_test(NAME PixelTables.Node
  COMMAND ${PIXEL_TABLES_NODE} --no-warnings ${CMAKE_SOURCE_DIR}/tests/run_wasi.js --dir ${pngsuite_dir}
          $<TARGET_FILE:pixel_tables>)
