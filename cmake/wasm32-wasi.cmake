# Cross build of the decoder, the platform layer and the skin-authoring code
# to WebAssembly for the skin studio page: clang 14 for wasm32-wasi, wasm-ld
# from lld 14, Debian's wasi-libc and libc++ for wasm32. No exceptions, as in
# the DLL; the module is a reactor (no main), its memory bounded so that a
# hostile upload cannot make it grow without end.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(BREVANE_WASM ON)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX ".wasm")
# Static libraries only: a test link would need an entry point.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# SIMD128 (Chromium 91 and Node 16 on): the decoder's row filters and
# converters take their SIMD128 forms, chosen at compile time as a module
# cannot ask its runtime.
set(CMAKE_C_FLAGS_INIT "-fno-exceptions -msimd128")
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti -msimd128")
set(BREVANE_WASM_MAX_MEMORY 268435456)
# The stack goes first, 1 MB of it (wasm-ld's default of 64 KB is filled by
# one 64 KB read buffer): wasm has no guard page, and below the stack an
# overflow traps instead of overwriting data. The data and the heap then lie
# above 1 MB, where no address can pass for a resource id, which Win32's
# IS_INTRESOURCE tells from a name's pointer by being below 64 KB.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-mexec-model=reactor -Wl,--stack-first -Wl,-z,stack-size=1048576 -Wl,--gc-sections -Wl,--strip-all -Wl,--max-memory=${BREVANE_WASM_MAX_MEMORY}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
