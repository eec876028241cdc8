#!/bin/sh
# Runs every test: the native build under AddressSanitizer and UBSan, the
# same as a 32-bit build (the DLL's word sizes, its 32-bit bit buffer), then
# the Windows build's tests under Wine, the skin studio's (its wasm module
# under Node, its page in headless Chromium), a minute of fuzzing the PNG
# decoder and the skin tools (fuzz/run.sh), the native tests under valgrind
# (in parallel shards, one a core), and two release builds from clean
# clones, which must give the same zip. The Windows build comes first,
# because native tests also read the DLLs it makes.
#
# Every stage runs even when an earlier one failed; the script ends with
# each stage's time and result and exits 1 if any failed.
#
#   tools/test.sh [STAGE ...]     only the stages named, of: windows native
#                                 native32 wine studio fuzz valgrind release
#
# JOBS=N runs N jobs at a time (builds, tests, fuzzing workers, valgrind
# shards) instead of one a core.
set -eu
cd "$(dirname "$0")/.."
stages="windows native native32 wine studio fuzz valgrind release"
chosen=${*:-$stages}
for name in $chosen; do
  case " $stages " in
    *" $name "*) ;;
    *) echo "usage: tools/test.sh [STAGE ...], each of: $stages" >&2; exit 2 ;;
  esac
done
./tools/bootstrap.sh

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
status=0
table=""
began=$(date +%s)

# stage NAME DESCRIPTION FUNCTION: runs FUNCTION, records its time and
# result. The functions chain their commands with &&, since a function run
# as a condition does not stop at its first failure.
stage() {
  case " $chosen " in *" $1 "*) ;; *) return 0 ;; esac
  echo "== $1: $2"
  start=$(date +%s)
  if "$3"; then result=passed; else result=FAILED; status=1; fi
  table="$table$(printf '%-10s %6ss  %s' "$1" $(($(date +%s) - start)) "$result")
"
}

windows_build() {
  cmake --preset windows >/dev/null &&
    cmake --build --preset windows -j "$jobs"
}
native() {
  cmake --preset native >/dev/null &&
    cmake --build --preset native -j "$jobs" &&
    ctest --preset native -j "$jobs"
}
native32() {
  cmake --preset native32 >/dev/null &&
    cmake --build --preset native32 -j "$jobs" &&
    ctest --preset native32 -j "$jobs"
}
wine_tests() {
  ctest --preset windows
}
studio() {
  cmake --preset wasm >/dev/null &&
    cmake --build --preset wasm -j "$jobs" &&
    ctest --preset wasm -j "$jobs"
}
fuzz() {
  ./fuzz/run.sh 60 "$jobs"
}
# googletest's sharding deals the tests out by index, so the shards
# together run each test exactly once.
valgrind_shards() {
  cmake --preset valgrind >/dev/null &&
    cmake --build --preset valgrind -j "$jobs" || return 1
  logs=build/valgrind/shards
  rm -rf "$logs" && mkdir -p "$logs" || return 1
  pids=""
  shard=0
  while [ "$shard" -lt "$jobs" ]; do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
      valgrind --quiet --error-exitcode=1 --leak-check=full build/valgrind/bin/brevane_tests \
      --gtest_brief=1 >"$logs/$shard.log" 2>&1 &
    pids="$pids $!"
    shard=$((shard + 1))
  done
  failed=""
  shard=0
  for pid in $pids; do
    wait "$pid" || failed="$failed $shard"
    shard=$((shard + 1))
  done
  for shard in $failed; do
    echo "== valgrind: shard $shard of $jobs failed ($logs/$shard.log):"
    cat "$logs/$shard.log"
  done
  [ -z "$failed" ] && echo "valgrind: $jobs shards passed"
}
release() {
  JOBS=$jobs ./tests/release/reproducible.sh
}

stage windows "build" windows_build
stage native "build and test (ASan, UBSan)" native
stage native32 "build and test, 32-bit (-m32, ASan, UBSan)" native32
stage wine "the windows build's tests under Wine" wine_tests
stage studio "the wasm module under Node, the page in headless Chromium" studio
stage fuzz "the PNG decoder (also against libpng), the PE reader and writer, pack and skin.ini for 60 seconds at 64 and 32 bits (clang, libFuzzer, ASan, UBSan)" fuzz
stage valgrind "the native tests once more, without sanitizers, in $jobs shards" valgrind_shards
stage release "two release builds from clean clones give the same zip" release

echo "== times ($jobs jobs)"
printf '%s' "$table"
printf '%-10s %6ss\n' total $(($(date +%s) - began))
if [ "$status" -ne 0 ]; then echo "== some tests failed"; else echo "== all tests passed"; fi
exit "$status"
