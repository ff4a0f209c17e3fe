#!/bin/sh
# Builds the fuzz tree (clang, sanitizers, libFuzzer) and runs every target for a while on a
# copy of its seed corpus; fails when any target reports a finding. Each target's line gives its
# rate (executions a second, on the one core it runs on) and libFuzzer's final line.
#   tests/fuzz/run_fuzzers.sh            every target for 20 s, two at a time
#   tests/fuzz/run_fuzzers.sh 300 3      every target for 300 s, three at a time
# New inputs and findings go to build-fuzz/work/<target>/ and build-fuzz/work/<target>-crash-*.
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:-20}
parallel=${2:-2}
build=${VIGILOR_FUZZ_BUILD:-build-fuzz}
cxx=${CXX:-$(command -v clang++-14 || command -v clang++)}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DVIGILOR_FUZZ=ON -DVIGILOR_TESTS=OFF \
  -DVIGILOR_BENCHMARKS=OFF -DVIGILOR_WERROR=ON
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

# Absolute paths: the targets work inside their scratch tree, not here.
work="$(cd "$build" && pwd)/work"
corpora="$(pwd)/tests/fuzz/corpus"
mkdir -p "$work"
targets=$(cd tests/fuzz/corpus && ls)
status=0
# The longest input of a target, where libFuzzer's 4096 bytes only repeat what shorter inputs
# reach and slow every execution: the key decoder carries at most one unfinished sequence from
# chunk to chunk, and the environment's names and values are compared and copied alike at any
# length past a few hundred bytes.
max_len() {
  case $1 in
    key_decoder) echo 512 ;;
    environment) echo 512 ;;
    *) echo 0 ;;
  esac
}
run_one() {
  target=$1
  mkdir -p "$work/$target"
  # A second ending in a run of fake time is far too long: -timeout catches a hang.
  if "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$target")" -print_final_stats=1 -artifact_prefix="$work/$target-" \
      "$work/$target" "$corpora/$target" >"$work/$target.log" 2>&1; then
    result=ok
  else
    result=FINDING
  fi
  final=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec:[[:space:]]*//p' "$work/$target.log" | tail -1)
  echo "$target: $result  ${rate:-?} exec/s  $final"
  if [ "$result" != ok ]; then tail -n 40 "$work/$target.log"; fi
  [ "$result" = ok ]
}

running=0
pids=""
for target in $targets; do
  run_one "$target" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    for pid in $pids; do wait "$pid" || status=1; done
    pids=""
    running=0
  fi
done
for pid in $pids; do wait "$pid" || status=1; done

if [ "$status" -ne 0 ]; then
  echo "fuzzing found a problem: see $work/<target>.log and the crash files beside it" >&2
fi
exit "$status"
