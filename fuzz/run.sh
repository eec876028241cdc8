#!/bin/sh
# Fuzzes the PNG decoder, the PE reader and writer, pack and skin.ini for a
# while with parallel workers, and fails on any finding.
#
#   fuzz/run.sh [SECONDS [JOBS]]      (default 60 seconds, JOBS = nproc)
#
# Builds the clang presets fuzz (64-bit) and fuzz32 (32-bit, the word size
# of the DLL: its 32-bit bit buffer and size arithmetic) and runs these
# targets at both widths at the same time for SECONDS:
#   png_decoder_fuzz, png_differential_fuzz (pixels compared with libpng)
#     and author_png_fuzz (pack's rules for a PNG, zlib the judge of its
#     image data) over PNG files;
#   pe_image_fuzz (info, check and unpack of any file, the writer over it)
#     and pack_fuzz (a fixed good folder packed into any template) over
#     libraries;
#   skin_ini_fuzz (skin.ini read, written back, read again).
# JOBS workers are dealt out to them in turn. With fewer workers than
# targets they run in rounds that share the time: no more workers than
# JOBS run at once, and every target runs for at least SECONDS / rounds.
# Each
# family shares a corpus kept between runs (build/fuzz/corpus for PNG
# files, corpus-pe, corpus-ini; each worker picks up what the others find)
# and reads its seeds: for PNG files the four skin images and the cases of
# make_seeds, PngSuite from ../shared/pngsuite when present (read in place,
# never copied), fuzz/regressions and fuzz/png.dict; for libraries the
# built DLLs (build/windows/bin, which pack_fuzz needs: without them it is
# left out), the small PEs of make_pe_seeds and fuzz/pe-regressions; for
# skin.ini a few written here. Afterwards each
# corpus is replayed once through its targets, so that an input found at
# one width also runs at the other; the replay prints the coverage (cov:
# edges, ft: features) of each target over the corpus.
#
# BREVANE_FUZZ_TARGETS, a list of target names, runs only those.
#
# Every input has a time limit, BREVANE_FUZZ_TIMEOUT seconds (default 5,
# some ten times the slowest input of the corpora here): an input that
# takes longer is a timeout, a finding like any other. Inputs slower than
# a second are listed as slow units, which do not fail the run.
#
# The targets' scratch folders lie in build/fuzz/tmp (their TMPDIR), which
# is removed at the end, whatever became of the run.
#
# A crash, leak, timeout, out-of-memory, abort or difference leaves its
# input in build/fuzz/artifacts and makes the script exit non-zero:
# minimise it, add it to fuzz/regressions (PNG files) or
# fuzz/pe-regressions (libraries) and fix the code. The logs are
# build/fuzz/logs/TARGET-WIDTH-ROUND-WORKER.log.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
build=build/fuzz
suite=${BREVANE_PNGSUITE:-../shared/pngsuite}
timeout=${BREVANE_FUZZ_TIMEOUT:-5}
case $seconds$jobs$timeout in
  *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS [JOBS]], whole numbers; BREVANE_FUZZ_TIMEOUT too" >&2; exit 2 ;;
esac
[ "$jobs" -ge 1 ] && [ "$timeout" -ge 1 ] ||
  { echo "fuzz/run.sh: JOBS and BREVANE_FUZZ_TIMEOUT are at least 1" >&2; exit 2; }

for preset in fuzz fuzz32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

mkdir -p "$build/artifacts" "$build/logs"
rm -f "$build/artifacts"/* "$build/logs"/*
# The targets' scratch, removed however the script ends. A target that
# crashes or times out cannot remove its own.
scratch=$(pwd)/$build/tmp
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP
export TMPDIR="$scratch"
# The PNG corpus keeps its old name, so that earlier runs' finds count.
mkdir -p "$build/corpus" "$build/corpus-pe" "$build/corpus-ini" \
  "$build/seeds-png" "$build/seeds-pe" "$build/seeds-ini"
cp skin/*.png "$build/seeds-png/"
"$build/bin/make_seeds" "$build/seeds-png" >/dev/null
"$build/bin/make_pe_seeds" "$build/seeds-pe"
skin_dll=build/windows/bin/brevane.dll
for dll in build/windows/bin/brevane.dll build/windows/bin/smileys.dll; do
  [ -f "$dll" ] && cp "$dll" "$build/seeds-pe/"
done
printf 'text area = 12, 49, 190, 170\npin = 123, -2, 156, 43\ncell 1 = 8, 19, 23, 37\nicon count = 7\ncredit = A "quoted" credit\nkey colour = 255, 0, 255\nvertical toolbar = 1\n' \
  >"$build/seeds-ini/short.ini"
printf '\357\273\277; with a byte order mark and CR LF\r\nbutton strip = 50, 184, 196, 198\r\nglyph area = 158, 15, 184, 27\r\n' \
  >"$build/seeds-ini/crlf.ini"

# The inputs of each family: the corpus first (where libFuzzer adds), then
# the seeds.
inputs() {
  case $1 in
    png) echo "$build/corpus $build/seeds-png fuzz/regressions"
         [ -d "$suite" ] && echo "$suite" ;;
    pe)  echo "$build/corpus-pe $build/seeds-pe"
         [ -d fuzz/pe-regressions ] && echo fuzz/pe-regressions ;;
    ini) echo "$build/corpus-ini $build/seeds-ini" ;;
  esac
}
options() {
  case $1 in
    png) echo "-dict=fuzz/png.dict" ;;
    *) echo "" ;;
  esac
}

targets=""
for width in 64 32; do
  dir=build/fuzz; [ "$width" = 32 ] && dir=build/fuzz32
  targets="$targets png_decoder_fuzz:$width:$dir:png png_differential_fuzz:$width:$dir:png"
  targets="$targets author_png_fuzz:$width:$dir:png"
  targets="$targets pe_image_fuzz:$width:$dir:pe skin_ini_fuzz:$width:$dir:ini"
  if [ -f "$skin_dll" ]; then
    targets="$targets pack_fuzz:$width:$dir:pe"
  fi
done
[ -f "$skin_dll" ] || echo "== fuzz: no $skin_dll (build the windows preset), so pack_fuzz is left out"
# BREVANE_FUZZ_TARGETS="pe_image_fuzz pack_fuzz" keeps only those names.
if [ -n "${BREVANE_FUZZ_TARGETS:-}" ]; then
  kept=""
  for target in $targets; do
    case " $BREVANE_FUZZ_TARGETS " in *" ${target%%:*} "*) kept="$kept $target" ;; esac
  done
  targets=$kept
fi
count=$(echo $targets | wc -w)
limits="-timeout=$timeout -report_slow_units=1 -rss_limit_mb=2048"

# name, width, dir and family of target N (1-based).
pick() {
  target=$(echo $targets | cut -d' ' -f"$1")
  name=${target%%:*}; rest=${target#*:}; width=${rest%%:*}; rest=${rest#*:}
  dir=${rest%%:*}; family=${rest#*:}
}

# A target left out of the presets' build would die at once and leave its
# workers idle: refuse to start instead.
missing=""
n=1
while [ "$n" -le "$count" ]; do
  pick "$n"
  [ -x "$dir/bin/$name" ] || missing="$missing $dir/bin/$name"
  n=$((n + 1))
done
if [ -n "$missing" ]; then
  echo "fuzz/run.sh: not built:$missing (is it in the fuzz and fuzz32 build presets' targets?)" >&2
  exit 1
fi

# Rounds of at most JOBS targets each, every round as long, its JOBS
# workers dealt out to its targets in turn.
rounds=$(((count + jobs - 1) / jobs))
each=$((seconds / rounds))
[ "$each" -ge 1 ] || each=1
echo "== fuzz: $jobs workers over $count targets, ${seconds}s in $rounds round(s) of ${each}s, ${timeout}s an input"
status=0
round=0
while [ "$round" -lt "$rounds" ]; do
  first=$((round * jobs + 1))
  last=$((first + jobs - 1))
  [ "$last" -le "$count" ] || last=$count
  here=$((last - first + 1))
  pids=""
  worker=0
  while [ "$worker" -lt "$jobs" ]; do
    pick $((first + worker % here))
    # shellcheck disable=SC2046
    "$dir/bin/$name" -max_total_time="$each" $(options "$family") $limits -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name-$width-" \
      $(inputs "$family") >"$build/logs/$name-$width-$round-$worker.log" 2>&1 &
    pids="$pids $!"
    worker=$((worker + 1))
  done
  for pid in $pids; do wait "$pid" || status=1; done
  round=$((round + 1))
done

# Executions per target, and per second per worker.
n=1
while [ "$n" -le "$count" ]; do
  pick "$n"
  cat "$build/logs/$name-$width-"*.log | awk -v t="$name ($width-bit)" -v s="$each" '
    /stat::number_of_executed_units/ { runs += $2; workers++ }
    END { if (workers) printf "%s: %d workers, %d executions, %d per second per worker\n",
                               t, workers, runs, runs / s / workers }'
  n=$((n + 1))
done

echo "== fuzz: each corpus through its targets"
# JOBS at a time, so that the replay takes about as long as the largest
# corpus when there are cores for all.
n=1
while [ "$n" -le "$count" ]; do
  pids=""
  batch=0
  while [ "$batch" -lt "$jobs" ] && [ "$n" -le "$count" ]; do
    pick "$n"
    # shellcheck disable=SC2046
    "$dir/bin/$name" -runs=0 $limits \
      -artifact_prefix="$build/artifacts/replay-$name-$width-" $(inputs "$family") \
      >"$build/logs/replay-$name-$width.log" 2>&1 &
    pids="$pids $!"
    batch=$((batch + 1))
    n=$((n + 1))
  done
  for pid in $pids; do wait "$pid" || status=1; done
done
n=1
while [ "$n" -le "$count" ]; do
  pick "$n"
  printf '%s (%s-bit): ' "$name" "$width"
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$build/logs/replay-$name-$width.log" | tail -n 1 ||
    echo "(no coverage line)"
  n=$((n + 1))
done

slow=$(ls "$build/artifacts" | grep 'slow-unit-' || true)
if [ -n "$slow" ]; then
  echo "== fuzz: slow units (over a second, under the ${timeout}s limit), in $build/artifacts:"
  echo "$slow"
fi
# Slow units are listed above, not findings; everything else there is.
findings=$(ls "$build/artifacts" | grep -v '^.*slow-unit-' || true)
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  for log in "$build/logs"/*.log; do
    if grep -qE '^==[0-9]+==|^png_(decoder|differential)_fuzz: |^library fuzz: |^SUMMARY' "$log"; then
      echo "== $log"; tail -n 40 "$log"
    fi
  done
  echo "== fuzz: FINDING; inputs in $build/artifacts:"
  ls -l "$build/artifacts"
  exit 1
fi
echo "== fuzz: no findings"
