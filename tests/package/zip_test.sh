#!/bin/sh
# Builds the Windows ZIP from a build tree, checks what it holds and runs the vigilor.exe it
# unpacks to under Wine, in an empty directory, as a sysop's first try would.
#   zip_test.sh BUILD_DIR CPACK WINE_RUN
set -eu
build=$(cd "$1" && pwd)
cpack=$2 wine_run=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vigilor-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "zip_test: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
zip=$work/out/vigilor-$version-win64.zip
[ -f "$zip" ] || { ls "$work/out" >&2; fail "no vigilor-$version-win64.zip"; }

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip") || fail "the ZIP does not unpack"
folder=$work/unpacked/vigilor-$version-win64
expected="README.txt Tolvane.dat vigilor.exe vigilor.txt"
found=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
[ "$found" = "$expected " ] || fail "the ZIP holds: $found; expected: $expected"

# A release build, stripped: a few hundred kilobytes, not a debug build of megabytes.
size=$(wc -c <"$folder/vigilor.exe")
[ "$size" -lt 1048576 ] || fail "vigilor.exe is $size bytes"
for text in README.txt vigilor.txt; do
  [ "$(head -c 200 "$folder/$text" | tr -d -c '\r' | wc -c)" -gt 0 ] || fail "$text has no CR LF"
done
grep -q 'TOLVANE' "$folder/vigilor.txt" || fail "vigilor.txt is not the manual page"

mkdir "$work/empty"
status=0
(cd "$work/empty" && env -u TOLVANE "$wine_run" "$folder/vigilor.exe" /WaitDown:1:10 \
  </dev/null >"$work/output" 2>&1) || status=$?
[ "$status" -eq 5 ] || { cat "$work/output" >&2; fail "in an empty directory: exit code $status, not 5"; }
grep -q 'Tolvane.opt not found!' "$work/output" || { cat "$work/output" >&2; fail "no report of the missing Tolvane.opt"; }
[ -z "$(ls -A "$work/empty")" ] || fail "the run left files in the empty directory"
echo "zip_test: $(basename "$zip") passed ($size bytes of vigilor.exe)"
