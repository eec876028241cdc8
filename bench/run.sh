#!/bin/sh
# Decoder benchmarks.
#   bench/run.sh [--runs N] [Google Benchmark flags]  release build, timings and ratios
#   bench/run.sh --callgrind [N [IMAGE...]]  instructions and mispredicted branches
#                                            per warm decode
#   bench/run.sh --wine                      GetPNGSkin against WIC and GDI+
#   bench/run.sh --wasm-count [N [IMAGE...]]  wasm instructions per warm decode
#                                            of the skin studio's build (Node),
#                                            then each decode timed, pinned
# --i686 (anywhere before the Google Benchmark flags, or beside --callgrind)
# builds and runs the i686 release build instead (preset release32: -m32,
# not position-independent, as the DLL's code is not; the peers from
# Debian's i386 packages), the code the DLL ships.
#
# Timings are made steady for a shared machine: the benchmark is pinned to
# two cores (BENCH_CPUS, default 2,3), every benchmark runs ten repetitions
# interleaved at random with the others, and the tables take the medians.
# --runs N repeats the whole benchmark N times and ends with each ratio's
# range over the runs. BENCH_BIN=DIR runs DIR/brevane_bench (or
# DIR/decode_once, DIR/wine_bench.exe) instead of the fresh build, to set an
# older build beside the current one.
set -eu
cd "$(dirname "$0")/.."

preset=release
for arg; do
  shift
  if [ "$arg" = --i686 ]; then preset=release32; else set -- "$@" "$arg"; fi
done
cpus=${BENCH_CPUS:-2,3}

# Every report starts by naming the processor, the compiler and the flags
# of the build it runs: a figure from one machine is not a result on
# another. The compiler and flags are the preset's (with BENCH_BIN, the
# ones the preset's build directory was last configured with).
describe_machine() {
  cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  pinned=", pinned to cpus $cpus"
  [ "${2:-}" = counts ] && pinned=" (counts do not depend on it)"
  echo "processor: ${cpu:-unknown} ($(grep -c '^processor' /proc/cpuinfo) logical)$pinned"
  cache=build/$1/CMakeCache.txt
  if [ -f "$cache" ]; then
    # A toolchain file's compiler is not in the cache; CMake's own record
    # of the compiler has it either way.
    compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' build/$1/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache" | tr '[:lower:]' '[:upper:]')
    target=$(grep -o -m 1 -- '--target=[^ ]*' "build/$1/build.ninja" 2>/dev/null || true)
    flags=$(sed -n "s/^CMAKE_CXX_FLAGS:[A-Z]*=//p; s/^CMAKE_CXX_FLAGS_$type:[A-Z]*=//p" "$cache" | tr '\n' ' ')
    echo "compiler: $("$compiler" --version | head -n 1)${target:+, $target}; flags: $flags"
  fi
  [ -n "${BENCH_BIN:-}" ] && echo "programs: $BENCH_BIN"
  echo
}

case "${1:-}" in
  --callgrind)
    n=${2:-3}
    shift $(($# < 2 ? $# : 2))
    images=${*:-note icons glyphs buttons photo flat_ui photo_adam7}
    decoders="ours libpng spng stb inflate-ours zlib libdeflate"
    bin=${BENCH_BIN:-build/$preset/bin}
    if [ -z "${BENCH_BIN:-}" ]; then
      cmake --preset $preset >/dev/null
      cmake --build --preset $preset --target decode_once >/dev/null
    fi
    describe_machine $preset
    out=$(mktemp -d)
    for image in $images; do
      for d in $decoders; do
        valgrind --tool=callgrind --branch-sim=yes --collect-atstart=no \
          --toggle-collect=decode_once_collected --callgrind-out-file="$out/$image.$d" \
          "$bin/decode_once" "$image" "$d" "$n" >/dev/null 2>&1
      done
    done
    # The summary line lists the events in the order of the events line:
    # Ir Bc Bcm Bi Bim. Mispredicted branches: Bcm (conditional) + Bim
    # (indirect).
    for what in instructions mispredictions; do
      printf '%-12s' image
      for d in $decoders; do printf ' %12s' "$d"; done
      printf '   (%s per decode, %s warm decodes)\n' $what $((n - 1))
      for image in $images; do
        printf '%-12s' "$image"
        for d in $decoders; do
          awk -v what=$what -v decodes=$((n - 1)) '
            /^events:/ { for (i = 2; i <= NF; ++i) column[$i] = i }
            /^summary:/ {
              if (what == "instructions") v = $column["Ir"]
              else v = $column["Bcm"] + $column["Bim"]
              printf " %12d", v / decodes
            }' "$out/$image.$d"
        done
        printf '\n'
      done
      printf '\n'
    done
    echo "callgrind files: $out (callgrind_annotate FILE)"
    ;;
  --wasm-count)
    n=${2:-3}
    shift $(($# < 2 ? $# : 2))
    images=${*:-note icons glyphs buttons photo flat_ui photo_adam7}
    out=$(mktemp -d)
    # The images as the native benches make them.
    cmake --preset release >/dev/null
    cmake --build --preset release --target write_bench_image >/dev/null
    args=""
    for image in $images; do
      build/release/bin/write_bench_image "$image" "$out/$image.png" "$out/$image.zlib"
      args="$args $image=$out/$image"
    done
    # zlib beside ours where Debian's sources can be had: fetched once into
    # build/wasm-zlib with apt-get source, from the deb-src twin of this
    # machine's own first Debian source, with lists of its own.
    zdir=build/wasm-zlib
    if [ ! -f "$zdir/src/inflate.c" ]; then
      rm -rf "$zdir" && mkdir -p "$zdir/parts" "$zdir/lists/partial" "$zdir/cache/archives/partial"
      uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '/^URIs:/ { print $2; exit }')
      suite=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '/^Suites:/ { print $2; exit }')
      if [ -z "$uri" ]; then
        set -- $(awk '$1 == "deb" && $2 !~ /^\[/ { print $2, $3; exit }' /etc/apt/sources.list 2>/dev/null)
        uri=${1:-}; suite=${2:-}
      fi
      if [ -n "$uri" ]; then
        printf 'deb-src %s %s main\n' "$uri" "$suite" >"$zdir/parts/zlib.list"
        apt="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$(pwd)/$zdir/parts \
          -o Dir::State::Lists=$(pwd)/$zdir/lists -o Dir::Cache=$(pwd)/$zdir/cache"
        # shellcheck disable=SC2086
        if apt-get $apt update >"$zdir/fetch.log" 2>&1 &&
           (cd "$zdir" && apt-get $apt source zlib >>fetch.log 2>&1); then
          found=$(ls -d "$zdir"/zlib-*/ 2>/dev/null | head -n 1)
          [ -n "$found" ] && mv "$found" "$zdir/src"
        fi
      fi
      [ -f "$zdir/src/inflate.c" ] || echo "zlib's sources could not be had (see $zdir/fetch.log): ours alone"
    fi
    zlib_dir=""
    [ -f "$zdir/src/inflate.c" ] && zlib_dir=$(pwd)/$zdir/src
    module=${BENCH_BIN:-build/wasm/bin}/wasm_count.wasm
    if [ -z "${BENCH_BIN:-}" ]; then
      cmake --preset wasm -DBREVANE_WASM_ZLIB_DIR="$zlib_dir" >/dev/null
      cmake --build --preset wasm --target wasm_count >/dev/null
    fi
    wasm2wat "$module" -o "$out/wasm_count.wat"
    python3 bench/wasm_instrument.py "$out/wasm_count.wat" "$out/counted.wat"
    wat2wasm "$out/counted.wat" -o "$out/counted.wasm"
    describe_machine wasm counts | sed '$d'
    echo "counted by: bench/wasm_instrument.py (wabt $(wat2wasm --version)), node $(node --version)"
    [ -n "$zlib_dir" ] && echo "zlib: $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$zlib_dir/zlib.h") from Debian's sources, same flags"
    echo
    # shellcheck disable=SC2086
    node bench/wasm_count.js "$out/counted.wasm" "$n" $args
    # Then timed, the module as built, pinned as the native timings are;
    # optimised from its first call (--no-liftoff), as a page's module is
    # once it has run a while, so that no image is timed while its code is
    # still at the baseline tier.
    echo
    echo "timed: node --no-liftoff, pinned to cpus $cpus"
    # shellcheck disable=SC2086
    taskset -c "$cpus" node --no-liftoff bench/wasm_count.js --time "$module" "${WASM_TIME_DECODES:-21}" $args
    ;;
  --wine)
    bin=${BENCH_BIN:-build/windows/bin}
    if [ -z "${BENCH_BIN:-}" ]; then
      cmake --preset windows >/dev/null
      cmake --build --preset windows --target brevane wine_bench >/dev/null
    fi
    describe_machine windows
    wine_run=$(pwd)/cmake/wine-run.sh
    cd "$bin" && taskset -c "$cpus" "$wine_run" ./wine_bench.exe
    ;;
  *)
    runs=1
    if [ "${1:-}" = --runs ]; then
      runs=$2
      shift 2
    fi
    bin=${BENCH_BIN:-build/$preset/bin}
    if [ -z "${BENCH_BIN:-}" ]; then
      cmake --preset $preset >/dev/null
      cmake --build --preset $preset --target brevane_bench >/dev/null
    fi
    describe_machine $preset
    out=$(mktemp -d)
    run=1
    while [ $run -le "$runs" ]; do
      # Later flags win, so the caller's own come last.
      taskset -c "$cpus" "$bin/brevane_bench" --benchmark_repetitions=10 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_min_time=0.1 "$@" | tee "$out/run$run"
      run=$((run + 1))
    done
    if [ "$runs" -gt 1 ]; then
      # The summary rows: the full decodes end in ours/fastest, the inflate
      # rows in libdeflate's ratio; an image name may appear in both.
      printf '\nRange over %s runs: ours/fastest (full decode), zlib time / ours (inflate)\n' "$runs"
      awk '
        FNR == 1 { table = "" }
        /^Full decode to/ { table = "decode"; next }
        /^Inflate alone/ { table = "inflate"; next }
        table != "" && $1 ~ /^[a-z0-9_]+$/ && $1 != "image" && NF >= 6 {
          v = table == "decode" ? $NF : $4 + 0
          key = table " " $1
          if (!(key in low)) { order[++keys] = key; low[key] = v; high[key] = v }
          if (v < low[key]) low[key] = v
          if (v > high[key]) high[key] = v
        }
        END { for (i = 1; i <= keys; ++i) printf "%-24s %.2f-%.2f\n", order[i], low[order[i]], high[order[i]] }
      ' "$out"/run*
    fi
    ;;
esac
