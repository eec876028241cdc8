#!/bin/sh
# Decoder benchmarks.
#   bench/run.sh [Google Benchmark flags]  release build, timings and ratios
#   bench/run.sh --callgrind [N [IMAGE...]] instructions per warm decode
#   bench/run.sh --wine                    GetPNGSkin against WIC and GDI+
# --i686 (anywhere before the Google Benchmark flags, or beside --callgrind)
# builds and runs the i686 release build instead (preset release32: -m32,
# the peers from Debian's i386 packages), the code the DLL ships.
set -eu
cd "$(dirname "$0")/.."

preset=release
for arg; do
  shift
  if [ "$arg" = --i686 ]; then preset=release32; else set -- "$@" "$arg"; fi
done

case "${1:-}" in
  --callgrind)
    n=${2:-3}
    shift $(($# < 2 ? $# : 2))
    images=${*:-note icons glyphs buttons photo flat_ui photo_adam7}
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset --target decode_once >/dev/null
    out=$(mktemp -d)
    printf '%-12s' image
    for d in ours libpng spng stb inflate-ours zlib libdeflate; do printf ' %12s' "$d"; done
    printf '   (instructions per decode, %s warm decodes)\n' $((n - 1))
    for image in $images; do
      printf '%-12s' "$image"
      for d in ours libpng spng stb inflate-ours zlib libdeflate; do
        valgrind --tool=callgrind --collect-atstart=no \
          --toggle-collect=decode_once_collected --callgrind-out-file="$out/$image.$d" \
          build/$preset/bin/decode_once "$image" "$d" "$n" >/dev/null 2>&1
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
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset --target brevane_bench >/dev/null
    build/$preset/bin/brevane_bench "$@"
    ;;
esac
