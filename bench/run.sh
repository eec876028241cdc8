#!/bin/sh
# Decoder benchmarks.
#   bench/run.sh [Google Benchmark flags]  release build, timings and ratios
#   bench/run.sh --callgrind [N [IMAGE...]] instructions per warm decode
#   bench/run.sh --wine                    GetPNGSkin against WIC and GDI+
set -eu
cd "$(dirname "$0")/.."

case "${1:-}" in
  --callgrind)
    n=${2:-3}
    shift $(($# < 2 ? $# : 2))
    images=${*:-note icons glyphs buttons photo flat_ui photo_adam7}
    cmake --preset release >/dev/null
    cmake --build --preset release --target decode_once >/dev/null
    out=$(mktemp -d)
    printf '%-12s' image
    for d in ours libpng spng stb inflate-ours zlib libdeflate; do printf ' %12s' "$d"; done
    printf '   (instructions per decode, %s warm decodes)\n' $((n - 1))
    for image in $images; do
      printf '%-12s' "$image"
      for d in ours libpng spng stb inflate-ours zlib libdeflate; do
        valgrind --tool=callgrind --collect-atstart=no \
          --toggle-collect=decode_once_collected --callgrind-out-file="$out/$image.$d" \
          build/release/bin/decode_once "$image" "$d" "$n" >/dev/null 2>&1
        total=$(sed -n 's/^summary: \([0-9]*\).*/\1/p' "$out/$image.$d")
        printf ' %12s' $((total / (n - 1)))
      done
      printf '\n'
    done
    echo "callgrind files: $out (callgrind_annotate FILE)"
    ;;
  --wine)
    cmake --preset windows >/dev/null
    cmake --build --preset windows --target brevane wine_bench >/dev/null
    cd build/windows/bin && ../../../cmake/wine-run.sh ./wine_bench.exe
    ;;
  *)
    cmake --preset release >/dev/null
    cmake --build --preset release --target brevane_bench >/dev/null
    build/release/bin/brevane_bench "$@"
    ;;
esac
