#!/bin/sh
# Runs every test: the native build under AddressSanitizer and UBSan, the
# same as a 32-bit build (the DLL's word sizes, its 32-bit bit buffer), then
# the Windows build's tests under Wine, the skin studio's (its wasm module
# under Node, its page in headless Chromium), a minute of fuzzing the PNG
# decoder and the skin tools (fuzz/run.sh), and the native tests under
# valgrind. The Windows build comes first, because native tests also read
# the DLLs it makes.
set -eu
cd "$(dirname "$0")/.."
./tools/bootstrap.sh

jobs=$(nproc 2>/dev/null || echo 2)
status=0

echo "== windows: build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

echo "== native: build and test (ASan, UBSan)"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs" || status=1

echo "== native32: build and test, 32-bit (-m32, ASan, UBSan)"
cmake --preset native32 >/dev/null
cmake --build --preset native32 -j "$jobs"
ctest --preset native32 -j "$jobs" || status=1

echo "== windows: test under Wine"
ctest --preset windows || status=1

echo "== studio: the wasm module under Node, the page in headless Chromium"
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs"
ctest --preset wasm || status=1

echo "== fuzz: the PNG decoder (also against libpng), the PE reader and writer, pack and skin.ini for 60 seconds at 64 and 32 bits (clang, libFuzzer, ASan, UBSan)"
./fuzz/run.sh 60 || status=1

echo "== valgrind: the native tests once more, without sanitizers"
cmake --preset valgrind >/dev/null
cmake --build --preset valgrind -j "$jobs"
valgrind --quiet --error-exitcode=1 --leak-check=full build/valgrind/bin/brevane_tests \
  --gtest_brief=1 || status=1

if [ "$status" -ne 0 ]; then echo "== some tests failed"; else echo "== all tests passed"; fi
exit "$status"
