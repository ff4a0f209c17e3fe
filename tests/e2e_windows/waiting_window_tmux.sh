#!/bin/sh
# The waiting window of vigilor.exe under Wine's console in an 80 x 25 tmux pane, against the
# Linux build's vigilor in another pane on the same BBS tree: the same cells, glyphs and
# colours; then Ctrl-C, an ordinary key, aborts both waits with exit code 15. Drive V: of the
# Wine prefix is the tree; the Linux run maps it with TOLVANE_DRIVES.
#   waiting_window_tmux.sh WINE_RUN VIGILOR_EXE LINUX_VIGILOR NODE_SIMULATOR_EXE TOLVANE_DAT
# Exit code 77 (skipped) without tmux or the Linux build.
set -eu
wine_run=$1 vigilor_exe=$2 vigilor_linux=$3 simulator_exe=$4 package_text=$5
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
[ -x "$vigilor_linux" ] || { echo "no Linux build at $vigilor_linux"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vigilor-wintmux.XXXXXX")
sockets="vigilor-win-$$ vigilor-linux-$$"
cleanup() {
  for socket in $sockets; do tmux -L "$socket" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

drive=$work/v
mkdir -p "$drive/TOLVANE" "$drive/PCB/NODE1"
{ printf 'v1.0 '; dd if=/dev/zero bs=280 count=1 2>/dev/null; } >"$drive/TOLVANE/Tolvane.opt"
printf '    %-50s%33s' 'V:\PCB\NODE1' '' >"$drive/TOLVANE/Tolvane.cfg"
cp "$package_text" "$drive/TOLVANE/Tolvane.dat"
i=1
while [ $i -le 100 ]; do
  if [ $i -eq 41 ]; then printf 'V:\\PCB\\USERNET.XXX\r\n'; else printf 'setting %d\r\n' $i; fi
  i=$((i + 1))
done >"$drive/PCB/NODE1/PCBOARD.DAT"
# Node 1 stays up, entering a message, so both waits go on.
"$wine_run" "$simulator_exe" 'Z:'"$(echo "$drive" | tr / '\\')"'\PCB\USERNET.XXX' create 10 up 1 E

prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$wine_run")
ln -sfn "$drive" "$prefix/dosdevices/v:"

# Each pane runs one program and keeps its last screen; the exit code goes to a file.
start_pane() {
  tmux -L "$1" -f /dev/null new-session -d -x 80 -y 25 -s wait \
    "$2; echo \$? >'$work/$1.exit'; sleep 60"
}
start_pane "vigilor-win-$$" "cd '$drive' && TOLVANE='V:\\TOLVANE' '$wine_run' '$vigilor_exe' /WaitDown:1:600"
start_pane "vigilor-linux-$$" \
  "cd '$drive' && TOLVANE='V:\\TOLVANE' TOLVANE_DRIVES='V=$drive' '$vigilor_linux' /WaitDown:1:600"

for socket in $sockets; do
  tries=0
  until tmux -L "$socket" capture-pane -p -t wait | grep -q 'Entering a Message'; do
    tries=$((tries + 1))
    [ $tries -le 300 ] || { echo "$socket: no waiting window"; tmux -L "$socket" capture-pane -p -t wait; exit 1; }
    sleep 0.1
  done
done
sleep 1

# Cells with their colours, the counter's digits masked (the two runs started apart). Row 1
# is compared as text only: before it has drawn a black background, Wine's console leaves the
# terminal's default background, which tmux tells apart from black.
capture() {
  tmux -L "$1" capture-pane -p -e -t wait |
    sed -E '1s/\x1b\[[0-9;]*m//g; 13s/(\x1b\[41m) +[0-9]+ +/\1COUNTER/'
}
capture "vigilor-win-$$" >"$work/windows.txt"
capture "vigilor-linux-$$" >"$work/linux.txt"
if ! diff "$work/linux.txt" "$work/windows.txt" >"$work/diff.txt"; then
  echo "the Windows pane differs from the Linux pane:"
  cat -v "$work/diff.txt"
  exit 1
fi
grep -q COUNTER "$work/windows.txt" || { echo "no counter field"; cat -v "$work/windows.txt"; exit 1; }

# Ctrl-C is an ordinary key on both hosts.
for socket in $sockets; do tmux -L "$socket" send-keys -t wait C-c; done
for socket in $sockets; do
  tries=0
  until [ -s "$work/$socket.exit" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { echo "$socket: the key did not end the wait"; exit 1; }
    sleep 0.1
  done
  code=$(cat "$work/$socket.exit")
  [ "$code" = 15 ] || { echo "$socket: exit code $code, not 15"; exit 1; }
  tmux -L "$socket" capture-pane -p -t wait | grep -q 'User Abort' ||
    { echo "$socket: no User Abort"; exit 1; }
done
echo "same cells and colours; a key aborts both with 15"
