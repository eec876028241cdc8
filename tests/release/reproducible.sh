#!/bin/sh
# Two clean clones of this checkout's commit, at paths of different
# lengths, each make a release (tools/release.sh), one after the other; the
# test passes when both zips and their SHA256SUMS are the same bytes, and
# otherwise names the members that differ. The clones are removed
# afterwards, also on failure.
#
#   tests/release/reproducible.sh      (JOBS: parallel jobs of each build, default nproc)
#
# Only committed work is built: changes not yet committed are not tested.
set -eu
cd "$(dirname "$0")/../.."
commit=$(git rev-parse HEAD)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
[ -n "$(git status --porcelain --untracked-files=no)" ] &&
  echo "reproducible: tracked files have changes, which are not tested: this builds $commit"

work=$(mktemp -d "${TMPDIR:-/tmp}/brevane-release-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
first=$work/a
second=$work/another/clone-at-a-longer-path
for clone in "$first" "$second"; do
  git clone -q --no-checkout . "$clone"
  git -C "$clone" checkout -q --detach "$commit"
done

# One after the other, so that a time of day that creeps into a file shows
# (two builds at once may well link in the same second), the second in
# another time zone and with another umask.
for clone in "$first" "$second"; do
  if [ "$clone" = "$first" ]; then zone=UTC0 mask=022; else zone=XST-14 mask=077; fi
  if ! (umask "$mask" && TZ=$zone JOBS=$jobs "$clone/tools/release.sh" >"$clone.log" 2>&1); then
    echo "reproducible: the release in $clone failed:"; cat "$clone.log"; exit 1
  fi
done

zip=$(cd "$first/dist" && ls brevane-*.zip)
if cmp -s "$first/dist/$zip" "$second/dist/$zip" &&
   cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
  echo "reproducible: two clean clones of $commit gave the same $zip ($(wc -c <"$first/dist/$zip") bytes)"
  cat "$first/dist/SHA256SUMS"
  exit 0
fi
echo "reproducible: the two releases of $commit differ"
python3 - "$first/dist/$zip" "$second/dist/$zip" <<'EOF'
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
names = sorted(set(a.namelist()) | set(b.namelist()))
for name in names:
    if name not in a.namelist() or name not in b.namelist():
        print("  %s is in one zip only" % name)
    elif a.read(name) != b.read(name):
        print("  %s differs" % name)
    elif a.getinfo(name).date_time != b.getinfo(name).date_time:
        print("  %s is dated differently" % name)
EOF
exit 1
