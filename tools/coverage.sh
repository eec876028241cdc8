#!/bin/sh
# Line and branch coverage of png/, png/inflate/, skin/, platform/,
# tools/skinkit/ and tools/skintool/ (clang source-based coverage), for the
# test suite alone and for the test suite plus the fuzz corpora.
#
#   tools/coverage.sh
#
# Builds the native code with clang, instrumented and without sanitizers,
# in build/coverage; runs every native test (ctest), then the PNG fuzz
# target once over each input (-runs=0) of fuzz/regressions, the generated
# seeds and the skin images, PngSuite from ../shared/pngsuite (or
# $BREVANE_PNGSUITE) and build/fuzz/corpus when present, and the library
# targets (pe_image_fuzz, pack_fuzz when the Windows build's brevane.dll is
# there, skin_ini_fuzz) over the built DLLs, the small PEs of make_pe_seeds,
# fuzz/pe-regressions and build/fuzz/corpus-pe and corpus-ini. Prints a table
# per folder; the merged profiles are left in build/coverage for
# llvm-cov-14 show (the command is printed at the end). JOBS sets the
# parallel jobs (default: all cores).
set -eu
cd "$(dirname "$0")/.."
./tools/bootstrap.sh
build=build/coverage
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
suite=${BREVANE_PNGSUITE:-../shared/pngsuite}
[ -d "$suite" ] && suite=$(cd "$suite" && pwd)

profiles=$PWD/$build/profiles
rm -rf "$profiles" "$build/seeds" "$build/fuzz-scratch"
mkdir -p "$profiles/tests" "$profiles/fuzz" "$profiles/other" "$build/seeds" "$build/fuzz-scratch"
# Instrumented programs run while building (test discovery) and making the
# seeds too; their profiles go aside instead of into the working folder.
LLVM_PROFILE_FILE="$profiles/other/%p.profraw"
export LLVM_PROFILE_FILE

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DBREVANE_COVERAGE=ON -DBREVANE_FUZZ=ON -DBREVANE_SANITIZE=OFF \
  -DBREVANE_PNGSUITE_DIR="$suite" >/dev/null
cmake --build "$build" -j "$jobs"

echo "== coverage: the test suite"
status=0
LLVM_PROFILE_FILE="$profiles/tests/%p.profraw" ctest --test-dir "$build" -j "$jobs" \
  --output-on-failure >"$build/ctest.log" 2>&1 || status=1
tail -n 3 "$build/ctest.log"

echo "== coverage: the fuzz corpus, each input once"
cp skin/*.png "$build/seeds/"
"$build/bin/make_seeds" "$build/seeds" >/dev/null
# The first folder is where libFuzzer would add inputs: a scratch one.
set -- "$build/fuzz-scratch" "$build/seeds" fuzz/regressions
[ -d "$suite" ] && set -- "$@" "$suite"
[ -d build/fuzz/corpus ] && set -- "$@" build/fuzz/corpus
LLVM_PROFILE_FILE="$profiles/fuzz/%p.profraw" "$build/bin/png_decoder_fuzz" -runs=0 -timeout=30 \
  -rss_limit_mb=2560 "$@" >"$build/fuzz.log" 2>&1 || status=1
grep -E '^#[0-9]+[[:space:]]+INITED' "$build/fuzz.log" || tail -n 20 "$build/fuzz.log"

rm -rf "$build/seeds-pe" && mkdir -p "$build/seeds-pe"
"$build/bin/make_pe_seeds" "$build/seeds-pe"
for dll in build/windows/bin/brevane.dll build/windows/bin/smileys.dll; do
  [ -f "$dll" ] && cp "$dll" "$build/seeds-pe/"
done
library_targets="pe_image_fuzz skin_ini_fuzz"
[ -f build/windows/bin/brevane.dll ] && library_targets="pe_image_fuzz pack_fuzz skin_ini_fuzz"
for target in $library_targets; do
  if [ "$target" = skin_ini_fuzz ]; then
    set -- "$build/fuzz-scratch"
    [ -d build/fuzz/corpus-ini ] && set -- "$@" build/fuzz/corpus-ini
    [ -d build/fuzz/seeds-ini ] && set -- "$@" build/fuzz/seeds-ini
  else
    set -- "$build/fuzz-scratch" "$build/seeds-pe"
    [ -d fuzz/pe-regressions ] && set -- "$@" fuzz/pe-regressions
    [ -d build/fuzz/corpus-pe ] && set -- "$@" build/fuzz/corpus-pe
  fi
  LLVM_PROFILE_FILE="$profiles/fuzz/%p.profraw" "$build/bin/$target" -runs=0 -timeout=30 \
    -rss_limit_mb=2560 "$@" >"$build/$target.log" 2>&1 || status=1
  printf '%s: ' "$target"
  grep -E '^#[0-9]+[[:space:]]+INITED' "$build/$target.log" || tail -n 20 "$build/$target.log"
done

# Each program has a main of its own, so llvm-cov warns of mismatched data
# for main; the folders counted here are not affected.
objects="$build/bin/brevane_tests -object $build/bin/skintool -object $build/bin/png_decoder_fuzz"
for target in $library_targets; do objects="$objects -object $build/bin/$target"; done
llvm-profdata-14 merge -sparse "$profiles"/tests/*.profraw -o "$build/tests.profdata"
llvm-profdata-14 merge -sparse "$profiles"/tests/*.profraw "$profiles"/fuzz/*.profraw \
  -o "$build/all.profdata"
for run in tests all; do
  # shellcheck disable=SC2086
  llvm-cov-14 export -summary-only -instr-profile="$build/$run.profdata" $objects >"$build/$run.json"
done
python3 tools/coverage_summary.py "$PWD" "tests:$build/tests.json" \
  "tests + fuzz corpus:$build/all.json"
echo "lines and branches not run: llvm-cov-14 show -instr-profile=$build/all.profdata" \
  "-show-branches=count -format=html -output-dir=$build/html $objects"
[ "$status" -eq 0 ] || echo "== coverage: some tests or fuzz inputs failed (see $build/ctest.log, $build/fuzz.log)"
exit "$status"
