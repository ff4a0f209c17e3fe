#!/bin/sh
# The waiting window of vigilor.exe under Wine's console in an 80 x 25 tmux pane, against the
# screen the Linux tests pinned (wait-counting: /WaitDown:3:600, node 3 up, the counter at 3):
# the same text and the same colours, cell by cell, read into the same attribute letters as
# tests/support/pinned_screen.h reads them. Then Ctrl-C, an ordinary key, aborts the wait with
# exit code 15. Drive V: of the Wine prefix is the tree.
#   waiting_window_tmux.sh WINE_RUN VIGILOR_EXE TOLVANE_DAT SCREENS_DIR
# Exit code 77 (skipped) without tmux.
set -eu
wine_run=$1 vigilor_exe=$2 package_text=$3 screens=$4
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

. "$(dirname "$0")/wine_tree.sh"
start_scratch wintmux
drive=$work/v
# Node 3 stays up, entering a message, so the wait goes on.
make_bbs_tree "$wine_run" "$package_text" "$drive" V 3 E

tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s wait \
  "cd '$drive' && TOLVANE='V:\\TOLVANE' '$wine_run' '$vigilor_exe' /WaitDown:3:600; \
   echo \$? >'$work/exit'; sleep 60"

# One capture as text rows (escapes out, trailing blanks cut) and as attribute letters. The
# SGR state runs on from row to row; the terminal's default colours count as light grey on
# black, bold as the bright half, as in tests/support/tmux_pane.h.
letters() {
  LC_ALL=C awk '
    BEGIN {
      for (i = 128; i < 192; i++) continuation[sprintf("%c", i)] = 1
      split("0 4 2 6 1 5 3 7", pc, " ")
      split("7 . 15 w 8 s 112 g 116 r 127 W 113 b 31 B 30 Y 79 R", legend, " ")
      for (i = 1; i in legend; i += 2) letter[legend[i]] = legend[i + 1]
      fg = 7; bg = 0; blink = 0
    }
    function apply(parameters,    count, codes, k, code) {
      count = split(parameters, codes, ";")
      if (count == 0) { count = 1; codes[1] = 0 }
      for (k = 1; k <= count; k++) {
        code = codes[k] + 0
        if ((code == 38 || code == 48) && k + 2 <= count && codes[k + 1] == 5) {
          if (code == 38) fg = pc[codes[k + 2] % 8 + 1] + (codes[k + 2] % 16 >= 8 ? 8 : 0)
          else bg = pc[codes[k + 2] % 8 + 1]
          k += 2
        } else if (code == 0) { fg = 7; bg = 0; blink = 0 }
        else if (code == 1) { if (fg < 8) fg += 8 }
        else if (code == 22) fg %= 8
        else if (code == 5) blink = 1
        else if (code == 25) blink = 0
        else if (code >= 30 && code <= 37) fg = pc[code - 29]
        else if (code >= 90 && code <= 97) fg = pc[code - 89] + 8
        else if (code == 39) fg = 7
        else if (code >= 40 && code <= 47) bg = pc[code - 39]
        else if (code >= 100 && code <= 107) bg = pc[code - 99]
        else if (code == 49) bg = 0
      }
    }
    function cell(    attribute) {
      attribute = blink * 128 + bg * 16 + fg
      return attribute in letter ? letter[attribute] : "?"
    }
    {
      row = ""; cells = 0; at = 1; size = length($0)
      while (at <= size) {
        c = substr($0, at, 1)
        if (c == "\033" && substr($0, at + 1, 1) == "[") {
          end = at + 2
          while (end <= size && substr($0, end, 1) !~ /[A-Za-z]/) end++
          if (substr($0, end, 1) == "m") apply(substr($0, at + 2, end - at - 2))
          at = end + 1
          continue
        }
        if (!(c in continuation) && cells < 80) { row = row cell(); cells++ }
        at++
      }
      while (cells < 80) { row = row "."; cells++ }
      print row
    }'
}
text_rows() { sed -e 's/\x1b\[[0-9;]*[A-Za-z]//g' -e 's/ *$//'; }

tries=0
until
  tmux -S "$socket" capture-pane -p -e -N -t wait >"$work/capture"
  text_rows <"$work/capture" >"$work/windows.txt"
  [ "$(sed -n 13p "$work/windows.txt")" = "$(sed -n 13p "$screens/wait-counting.txt")" ]
do
  tries=$((tries + 1))
  [ $tries -le 600 ] || { echo "no waiting window at counter 3"; cat "$work/windows.txt"; exit 1; }
  sleep 0.05
done
letters <"$work/capture" >"$work/windows.attr"

failed=0
for kind in txt attr; do
  if ! diff "$screens/wait-counting.$kind" "$work/windows.$kind" >"$work/diff"; then
    echo "wait-counting.$kind differs under Wine (< pinned, > vigilor.exe):"
    cat "$work/diff"
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1

# Ctrl-C is an ordinary key here too.
tmux -S "$socket" send-keys -t wait C-c
tries=0
until [ -s "$work/exit" ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || { echo "the key did not end the wait"; exit 1; }
  sleep 0.1
done
code=$(cat "$work/exit")
[ "$code" = 15 ] || { echo "exit code $code, not 15"; exit 1; }
tmux -S "$socket" capture-pane -p -t wait | grep -q 'User Abort' || { echo "no User Abort"; exit 1; }
echo "the pinned waiting window, cell by cell and in colour; a key aborts with 15"
