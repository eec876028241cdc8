# Resource scripts compiled to .res files, which the native platform layer
# reads as a module's resources, and the code page post-link step.
find_program(BREVANE_WINDRES NAMES i686-w64-mingw32-windres x86_64-w64-mingw32-windres windres
             REQUIRED)

function(brevane_compile_res target script output)
  get_filename_component(dir ${script} DIRECTORY)
  file(GLOB inputs CONFIGURE_DEPENDS ${dir}/*.png ${dir}/*.bmp ${dir}/bmp/*.bmp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/res
    COMMAND ${BREVANE_WINDRES} -O res -I ${dir} ${script} -o ${output}
    DEPENDS ${script} ${inputs}
    COMMENT "Compiling resources ${script}")
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# The code page tool runs on the build machine, so a cross build compiles it
# with the host's compiler.
function(brevane_set_resource_codepage target codepage)
  if(CMAKE_CROSSCOMPILING)
    find_program(BREVANE_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(tool ${CMAKE_BINARY_DIR}/host/set_resource_codepage)
    if(NOT TARGET host_set_resource_codepage)
      add_custom_command(OUTPUT ${tool}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
        COMMAND ${BREVANE_HOST_CXX} -std=c++17 -O1 -I${CMAKE_SOURCE_DIR}
                ${CMAKE_SOURCE_DIR}/tools/set_resource_codepage/main.cpp
                ${CMAKE_SOURCE_DIR}/platform/pe_image.cpp ${CMAKE_SOURCE_DIR}/platform/pe_write.cpp
                ${CMAKE_SOURCE_DIR}/platform/pe_checksum.cpp -o ${tool}
        DEPENDS ${CMAKE_SOURCE_DIR}/tools/set_resource_codepage/main.cpp
                ${CMAKE_SOURCE_DIR}/platform/pe_image.cpp ${CMAKE_SOURCE_DIR}/platform/pe_image.h
                ${CMAKE_SOURCE_DIR}/platform/pe_write.cpp ${CMAKE_SOURCE_DIR}/platform/pe_write.h
                ${CMAKE_SOURCE_DIR}/platform/pe_checksum.cpp
        COMMENT "Building the host tool set_resource_codepage")
      add_custom_target(host_set_resource_codepage DEPENDS ${tool})
    endif()
  else()
    set(tool $<TARGET_FILE:set_resource_codepage>)
  endif()
  add_dependencies(${target} host_set_resource_codepage)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${tool} $<TARGET_FILE:${target}> ${codepage}
    COMMENT "Setting code page ${codepage} on the resources of ${target}")
endfunction()
