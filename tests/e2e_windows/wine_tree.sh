# Sourced by the Windows tmux tests: a scratch directory and tmux server of the test's own,
# removed at exit, and a package and BBS tree on a drive letter of the Wine prefix.

# start_scratch NAME: sets work (the scratch directory) and socket (the tmux server).
start_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vigilor-$1.XXXXXX")
  socket="vigilor-$1-$$"
  trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}

# The Windows name of a host path: drive Z: of the prefix is the host root.
windows_name() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# make_bbs_tree WINE_RUN SIMULATOR_EXE TOLVANE_DAT DIR LETTER NODE SIMULATOR_STEP...: drive
# LETTER: of the prefix becomes DIR, holding the package in \TOLVANE (NODE node records, each
# naming \PCB\NODE<NODE>), that node's PCBOARD.DAT and \PCB\USERNET.XXX, which the simulator
# creates with the steps given.
make_bbs_tree() {
  tree_wine_run=$1 tree_simulator=$2 tree_text=$3 tree_dir=$4 tree_letter=$5 tree_node=$6
  shift 6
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
  "$tree_wine_run" "$tree_simulator" "$(windows_name "$tree_dir")\\PCB\\USERNET.XXX" create 10 "$@"
  tree_prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$tree_wine_run")
  ln -sfn "$tree_dir" "$tree_prefix/dosdevices/$(printf '%s' "$tree_letter" | tr 'A-Z' 'a-z'):"
}
