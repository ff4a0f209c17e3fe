#!/bin/sh
# The plain final screen of a redirected vigilor.exe under Wine's console in a tmux pane, run by
# cmd.exe after CHCP 437 and after CHCP 65001: written in the console's output code page, as
# console programs write redirected text, so that TYPE shows it. The same screen both times:
# box characters as CP437 bytes, then as UTF-8. Drive W: of the Wine prefix is the tree.
#   code_page_tmux.sh WINE_RUN VIGILOR_EXE TOLVANE_DAT
# Exit code 77 (skipped) without tmux or iconv.
set -eu
wine_run=$1 vigilor_exe=$2 package_text=$3
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
command -v iconv >/dev/null || { echo "iconv is not installed"; exit 77; }

. "$(dirname "$0")/wine_tree.sh"
start_scratch wincp
drive=$work/w
# Node 1 stays down, so a wait for it to come up runs out.
make_bbs_tree "$wine_run" "$package_text" "$drive" W 1

exe=$(windows_name "$vigilor_exe")
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s cp \
  "cd '$drive' && TOLVANE='W:\\TOLVANE' '$wine_run' cmd /c \
   'chcp 437 >NUL & $exe /WaitUp:1:1 >W:\\cp437.txt & chcp 65001 >NUL & $exe /WaitUp:1:1 >W:\\cp65001.txt'; \
   echo \$? >'$work/exit'; sleep 60"

tries=0
until [ -s "$work/exit" ]; do
  tries=$((tries + 1))
  [ $tries -le 600 ] || { echo "cmd.exe did not end"; tmux -S "$socket" capture-pane -p -t cp; exit 1; }
  sleep 0.1
done

failed=0
for page in 437 65001; do
  grep -q 'Max time limit reached' "$drive/cp$page.txt" ||
    { echo "cp$page.txt is not the final screen:"; cat "$drive/cp$page.txt"; failed=1; }
done
# The corner of the window: CP437 byte DA, UTF-8 E2 94 8C.
LC_ALL=C grep -q "$(printf '\332')" "$drive/cp437.txt" ||
  { echo "cp437.txt holds no CP437 box character"; failed=1; }
iconv -f CP437 -t UTF-8 "$drive/cp437.txt" >"$work/cp437-as-utf8.txt"
cmp -s "$work/cp437-as-utf8.txt" "$drive/cp65001.txt" ||
  { echo "cp65001.txt is not the same screen in UTF-8:"; cat "$drive/cp65001.txt"; failed=1; }
grep -q "$(printf '\342\224\214')" "$drive/cp65001.txt" ||
  { echo "cp65001.txt holds no UTF-8 box character"; failed=1; }
[ $failed -eq 0 ] || exit 1
echo "the final screen in code page 437 and in UTF-8, as the console's code page says"
