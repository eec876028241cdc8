#!/bin/sh
# Fuzzes the PNG decoder for a while and fails on any finding.
#
#   fuzz/run.sh [SECONDS]      (default 60)
#
# Configures and builds the clang fuzz preset in build/fuzz, fills the seed
# directory build/fuzz/seeds with the four skin images and the generated
# cases of make_seeds, and runs png_decoder_fuzz for SECONDS over the
# corpus build/fuzz/corpus (kept between runs; new inputs land there), the
# seeds, PngSuite from ../shared/pngsuite when present (read in place,
# never copied) and the inputs of fuzz/regressions, with fuzz/png.dict.
# A crash, leak, timeout, out-of-memory or abort leaves its input in build/fuzz/artifacts
# and makes the script exit non-zero: minimise it, add it to
# fuzz/regressions and fix the decoder. The last lines of the log
# (build/fuzz/fuzz.log) give the number of executions and the coverage.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
suite=${BREVANE_PNGSUITE:-../shared/pngsuite}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"

mkdir -p "$build/corpus" "$build/seeds" "$build/artifacts"
rm -f "$build/artifacts"/*
cp skin/*.png "$build/seeds/"
"$build/bin/make_seeds" "$build/seeds" >/dev/null

set -- "$build/corpus" "$build/seeds" fuzz/regressions
[ -d "$suite" ] && set -- "$@" "$suite"

echo "== fuzz: png_decoder_fuzz for ${seconds}s"
status=0
"$build/bin/png_decoder_fuzz" -max_total_time="$seconds" -dict=fuzz/png.dict \
  -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$@" >"$build/fuzz.log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|stat::average_exec_per_sec' \
  "$build/fuzz.log" || true
# Slow units are reported, not findings; everything else there is.
findings=$(ls "$build/artifacts" | grep -v '^slow-unit-' || true)
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  tail -n 60 "$build/fuzz.log"
  echo "== fuzz: FINDING (exit $status); inputs in $build/artifacts:"
  ls -l "$build/artifacts"
  exit 1
fi
echo "== fuzz: no findings"
