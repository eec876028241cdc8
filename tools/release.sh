#!/bin/sh
# Makes a release in dist/: brevane-DATE-COMMIT.zip, holding brevane.dll,
# smileys.dll, skintool.exe, skin-studio.html and a README for users, and
# SHA256SUMS of the zip. The libraries are checked under Wine first.
#
#   tools/release.sh
#
# Built from committed sources only (it refuses a checkout with changes to
# tracked files), so that the zip is the commit's: two clean clones of one
# commit, wherever they lie, give the same bytes (tests/release/reproducible.sh
# shows it). Every member is dated at the commit's time.
set -eu
cd "$(dirname "$0")/.."

if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "release: not a git checkout with a commit" >&2; exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: tracked files have changes; commit them first, a release is made from a commit" >&2
  exit 1
fi
./tools/bootstrap.sh >/dev/null

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target brevane smileys skintool
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs" --target studio_page

bin=build/windows/bin
for library in $bin/brevane.dll $bin/smileys.dll; do
  cmake/wine-run.sh $bin/skintool.exe check "$library"
done

epoch=$(git log -1 --format=%ct)
name=brevane-$(TZ=UTC0 git log -1 --format=%cd --date=format-local:%Y%m%d)-$(git rev-parse --short=12 HEAD)
mkdir -p dist
rm -f dist/brevane-*.zip dist/SHA256SUMS
./tools/release_zip.py "dist/$name.zip" "$name" "$epoch" \
  README.txt=docs/release-README.txt \
  brevane.dll=$bin/brevane.dll \
  smileys.dll=$bin/smileys.dll \
  skintool.exe=$bin/skintool.exe \
  skin-studio.html=build/studio/skin-studio.html
(cd dist && sha256sum "$name.zip" >SHA256SUMS.partial && mv SHA256SUMS.partial SHA256SUMS)
echo "release: dist/$name.zip ($(wc -c <"dist/$name.zip") bytes)"
cat dist/SHA256SUMS
