#!/bin/sh
# Fuzzes the PNG decoder for a while with parallel workers and fails on any
# finding.
#
#   fuzz/run.sh [SECONDS [JOBS]]      (default 60 seconds, JOBS = nproc)
#
# Builds the clang presets fuzz (64-bit) and fuzz32 (32-bit, the word size
# of the DLL: its 32-bit bit buffer and size arithmetic) and runs four
# targets at the same time for SECONDS: png_decoder_fuzz and
# png_differential_fuzz (pixels compared with libpng) at both widths. JOBS
# workers are dealt out to them in turn, at least one each. All workers
# share the corpus build/fuzz/corpus (kept between runs; each worker picks
# up what the others find); they also read the seeds (build/fuzz/seeds: the
# four skin images and the cases of make_seeds), PngSuite from
# ../shared/pngsuite when present (read in place, never copied) and the
# inputs of fuzz/regressions, with fuzz/png.dict. Afterwards the whole
# corpus is replayed once through every target, so that an input found at
# one width also runs at the other; the replay prints the coverage (cov:
# edges, ft: features) of each target over the corpus.
#
# A crash, leak, timeout, out-of-memory, abort or difference leaves its
# input in build/fuzz/artifacts and makes the script exit non-zero:
# minimise it, add it to fuzz/regressions and fix the decoder. The logs are
# build/fuzz/logs/TARGET-WIDTH-N.log.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
build=build/fuzz
suite=${BREVANE_PNGSUITE:-../shared/pngsuite}

for preset in fuzz fuzz32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

mkdir -p "$build/corpus" "$build/seeds" "$build/artifacts" "$build/logs"
rm -f "$build/artifacts"/* "$build/logs"/*
cp skin/*.png "$build/seeds/"
"$build/bin/make_seeds" "$build/seeds" >/dev/null

set -- "$build/corpus" "$build/seeds" fuzz/regressions
[ -d "$suite" ] && set -- "$@" "$suite"

targets="png_decoder_fuzz:64:build/fuzz png_differential_fuzz:64:build/fuzz
png_decoder_fuzz:32:build/fuzz32 png_differential_fuzz:32:build/fuzz32"
count=$(echo $targets | wc -w)
[ "$jobs" -lt "$count" ] && jobs=$count

echo "== fuzz: $jobs workers for ${seconds}s over $count targets"
pids=""
worker=0
while [ "$worker" -lt "$jobs" ]; do
  target=$(echo $targets | cut -d' ' -f$((worker % count + 1)))
  name=${target%%:*}; rest=${target#*:}; width=${rest%%:*}; dir=${rest#*:}
  "$dir/bin/$name" -max_total_time="$seconds" -dict=fuzz/png.dict -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-$width-" \
    "$@" >"$build/logs/$name-$width-$worker.log" 2>&1 &
  pids="$pids $!"
  worker=$((worker + 1))
done
status=0
for pid in $pids; do wait "$pid" || status=1; done

# Executions per target, and per second per worker.
for target in $targets; do
  name=${target%%:*}; rest=${target#*:}; width=${rest%%:*}
  cat "$build/logs/$name-$width-"*.log | awk -v t="$name ($width-bit)" -v s="$seconds" '
    /stat::number_of_executed_units/ { runs += $2; workers++ }
    END { if (workers) printf "%s: %d workers, %d executions, %d per second per worker\n",
                               t, workers, runs, runs / s / workers }'
done

echo "== fuzz: the corpus through every target"
for target in $targets; do
  name=${target%%:*}; rest=${target#*:}; width=${rest%%:*}; dir=${rest#*:}
  log="$build/logs/replay-$name-$width.log"
  "$dir/bin/$name" -runs=0 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/replay-$name-$width-" "$@" >"$log" 2>&1 || status=1
  printf '%s (%s-bit): ' "$name" "$width"
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" | tail -n 1 || echo "(no coverage line)"
done

# Slow units are reported, not findings; everything else there is.
findings=$(ls "$build/artifacts" | grep -v '^.*slow-unit-' || true)
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  for log in "$build/logs"/*.log; do
    if grep -qE '^==[0-9]+==|^png_(decoder|differential)_fuzz: |^SUMMARY' "$log"; then
      echo "== $log"; tail -n 40 "$log"
    fi
  done
  echo "== fuzz: FINDING; inputs in $build/artifacts:"
  ls -l "$build/artifacts"
  exit 1
fi
echo "== fuzz: no findings"
