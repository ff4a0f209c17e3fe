#!/bin/sh
# Builds the Debian package from a build tree, checks it with lintian, unpacks it into a
# temporary root and runs what it holds: the program (without and with a package directory)
# and the manual page.  Usage: deb_test.sh BUILD_DIR [CPACK]
set -eu
build=$(cd "$1" && pwd)
cpack=${2:-cpack}
work=$(mktemp -d "${TMPDIR:-/tmp}/vigilor-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/vigilor_*.deb)

for field in Package Version Maintainer Section Depends Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "control field $field is empty"
done
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends does not name libc6"
dpkg-deb -f "$deb" Section | grep -qx utils || fail "Section is not utils"

# Errors fail the test; warnings are shown for whoever reads the log. lintian leaves files of
# its own in its temporary directory (mldbm-elf-*): that is the test's, so they go with it.
mkdir "$work/lintian"
TMPDIR=$work/lintian lintian --fail-on error --no-tag-display-limit "$deb" 2>/dev/null ||
  fail "lintian reports errors"

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/vigilor usr/share/man/man1/vigilor.1.gz usr/share/vigilor/Tolvane.dat \
  usr/share/doc/vigilor/copyright usr/share/doc/vigilor/changelog.gz; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
vigilor=$root/usr/bin/vigilor

# Runs the packaged program in DIR with no terminal, so that its final screen comes as plain
# text in $work/output; sets status.  Usage: run DIR [NAME=VALUE...] [ARGUMENT...]
run() {
  status=0
  dir=$1
  shift
  (cd "$dir" && env -u TOLVANE -u TOLVANE_DRIVES "$@" </dev/null >"$work/output" 2>&1) ||
    status=$?
}

mkdir "$work/empty"
run "$work/empty" "$vigilor" /WaitDown:1:5
[ "$status" -eq 5 ] || fail "in an empty directory: exit code $status, not 5"
grep -q 'Tolvane.opt not found!' "$work/output" || fail "no report of the missing Tolvane.opt"

# A package directory as a sysop sets it up: the packaged text file beside the options and
# one node record.  An empty command line shows the usage screen (about five seconds).
package=$work/tolvane
mkdir "$package"
cp "$root/usr/share/vigilor/Tolvane.dat" "$package/"
{ printf 'v1.0 '; dd if=/dev/zero bs=280 count=1 2>/dev/null; } >"$package/Tolvane.opt"
printf '    %-50s%33s' 'C:\PCB\NODE1' '' >"$package/Tolvane.cfg"
run "$work/empty" TOLVANE="$package" "$vigilor"
[ "$status" -eq 5 ] || { cat "$work/output" >&2; fail "usage screen: exit code $status, not 5"; }
grep -q 'Vigilor /WaitDown:NodeNumber:MaxTimeToWait' "$work/output" ||
  { cat "$work/output" >&2; fail "no usage screen"; }

MANPAGER=cat MANWIDTH=80 man -l "$root/usr/share/man/man1/vigilor.1.gz" >"$work/man" 2>&1 ||
  { cat "$work/man" >&2; fail "man -l failed"; }
grep -q 'TOLVANE_DRIVES' "$work/man" || fail "the manual page lacks TOLVANE_DRIVES"
echo "deb_test: $(basename "$deb") passed"
