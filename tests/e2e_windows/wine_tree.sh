# Sourced by the Windows tmux tests: a scratch directory and tmux server of the test's own,
# removed at exit, and a package and BBS tree on a drive letter of the Wine prefix.

# start_scratch NAME: sets work (the scratch directory) and socket (the tmux server's socket,
# in that directory: never under the machine's /tmp/tmux-<uid>).
start_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vigilor-$1.XXXXXX")
  socket="$work/tmux.sock"
  trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
  # A test stopped by a signal (ctest's timeout) cleans up too.
  trap 'exit 1' HUP INT TERM
}

# The Windows name of a host path: drive Z: of the prefix is the host root.
windows_name() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# write_status_file FILE NODE LETTER: a node-status file with its offsets written out, not
# through the program's or the simulator's code: header 1, N = 10, R = 128; two bitmaps of two
# bytes (the second the active one); ten records of 128 bytes from position 11. NODE (1 to 8)
# is active, its record holding LETTER; NODE 0 leaves every node down. 1290 bytes in all.
write_status_file() {
  status_node=$2 status_letter=$3
  {
    printf '\001\000\012\000\200\000\000\000'
    if [ "$status_node" -gt 0 ]; then
      printf "\\$(printf '%03o' $((1 << (status_node - 1))))\\000"
      dd if=/dev/zero bs=128 count=$((status_node - 1)) 2>/dev/null
      printf '%s' "$status_letter"
      dd if=/dev/zero bs=1 count=$((128 * (11 - status_node) - 1)) 2>/dev/null
    else
      printf '\000\000'
      dd if=/dev/zero bs=1280 count=1 2>/dev/null
    fi
  } >"$1"
}

# make_bbs_tree WINE_RUN TOLVANE_DAT DIR LETTER NODE [LETTER_UP]: drive LETTER: of the prefix
# becomes DIR, holding the package in \TOLVANE (NODE node records, each naming
# \PCB\NODE<NODE>), that node's PCBOARD.DAT and \PCB\USERNET.XXX, where the node is up with
# status LETTER_UP when it is given, else down.
make_bbs_tree() {
  tree_wine_run=$1 tree_text=$2 tree_dir=$3 tree_letter=$4 tree_node=$5 tree_up=${6:-}
  mkdir -p "$tree_dir/TOLVANE" "$tree_dir/PCB/NODE$tree_node"
  { printf 'v1.0 '; dd if=/dev/zero bs=280 count=1 2>/dev/null; } >"$tree_dir/TOLVANE/Tolvane.opt"
  tree_record=1
  while [ $tree_record -le "$tree_node" ]; do
    printf '    %-50s%33s' "$tree_letter:\\PCB\\NODE$tree_node" ''
    tree_record=$((tree_record + 1))
  done >"$tree_dir/TOLVANE/Tolvane.cfg"
  cp "$tree_text" "$tree_dir/TOLVANE/Tolvane.dat"
  tree_line=1
  while [ $tree_line -le 100 ]; do
    if [ $tree_line -eq 41 ]; then
      printf '%s:\\PCB\\USERNET.XXX\r\n' "$tree_letter"
    else
      printf 'setting %d\r\n' $tree_line
    fi
    tree_line=$((tree_line + 1))
  done >"$tree_dir/PCB/NODE$tree_node/PCBOARD.DAT"
  if [ -n "$tree_up" ]; then
    write_status_file "$tree_dir/PCB/USERNET.XXX" "$tree_node" "$tree_up"
  else
    write_status_file "$tree_dir/PCB/USERNET.XXX" 0 ''
  fi
  tree_prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$tree_wine_run")
  ln -sfn "$tree_dir" "$tree_prefix/dosdevices/$(printf '%s' "$tree_letter" | tr 'A-Z' 'a-z'):"
}
