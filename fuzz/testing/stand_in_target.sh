#!/usr/bin/env bash
# A stand-in for a libFuzzer target binary, for testing campaign.sh: it prints
# what libFuzzer prints and exits with its status, in the situation that its
# file name (fuzz_NAME) picks. Sessions are counted in the folder
# STAND_IN_STATE. Given files and no -max_total_time, it replays them as
# libFuzzer does: at once, except that `slow` spends 1.5 s of processor time on
# any input that is not empty.
#
#   clean      fuzzes without a finding
#   seedstall  times out while replaying its seeds, before any "cov:" line,
#              after its time has run out (it sleeps 1.1 s first)
#   slow       times out after 2 of its runs on an input that is slow on its
#              own too, then runs the other 3
#   crash      a sanitizer report, no closing figures
#   resume     times out after 2 of its runs; the next session must be asked
#              for the other 3 and runs them
#   laststall  times out after its last run
set -euo pipefail
name=$(basename "$0")
name=${name#fuzz_}
fuzzing=false prefix= want= files=()
for arg in "$@"; do
  case "$arg" in
    -max_total_time=*) fuzzing=true ;;
    -artifact_prefix=*) prefix=${arg#*=} ;;
    -runs=*) want=${arg#*=} ;;
    -*) ;;
    *) files+=("$arg") ;;
  esac
done

# Spends `ticks` clock ticks of processor time, counted from the process's
# start (fields 14 and 15 of /proc/PID/stat); reading the file forks nothing.
spin() {  # ticks
  local stat
  while read -ra stat </proc/$$/stat; ((stat[13] + stat[14] < $1)); do :; done
}

if ! $fuzzing; then
  for file in "${files[@]}"; do
    if [ "$name" = slow ] && [ -s "$file" ]; then spin $((3 * $(getconf CLK_TCK) / 2)); fi
    echo "Executed $file in 1 ms" >&2
  done
  exit 0
fi

stats() {  # executions
  printf 'stat::number_of_executed_units: %s\nstat::slowest_unit_time_sec:    0\nstat::peak_rss_mb:              10\n' "$1"
}

timeout() {  # executions unit
  local path=${prefix}timeout-$(printf '%s' "$2" | sha1sum | cut -d' ' -f1)
  printf '%s' "$2" >"$path"
  echo "ALARM: working on the last Unit for 1 seconds"
  echo "artifact_prefix='$prefix'; Test unit written to $path"
  echo "==1== ERROR: libFuzzer: timeout after 1 seconds"
  echo "SUMMARY: libFuzzer: timeout"
  stats "$1"
  exit 70
}

counter=$STAND_IN_STATE/$name
session=1
[ ! -f "$counter" ] || session=$(($(<"$counter") + 1))
echo "$session" >"$counter"
echo "INFO: Seed: 1"
case "$name:$session:$want" in
  clean:*)
    printf '#1234\tDONE   cov: 77 ft: 90 corp: 3/10b exec/s: 1234 rss: 10Mb\n'
    stats 1234 ;;
  seedstall:*)
    sleep 1.1
    timeout 0 seed ;;
  slow:1:*)
    printf '#2\tINITED cov: 5 ft: 5 corp: 1/1b exec/s: 0 rss: 10Mb\n'
    timeout 2 "slow input" ;;
  slow:2:3)
    printf '#3\tDONE   cov: 5 ft: 5 corp: 1/1b exec/s: 3 rss: 10Mb\n'
    stats 3 ;;
  crash:*)
    echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000011"
    echo "SUMMARY: AddressSanitizer: heap-buffer-overflow"
    exit 1 ;;
  resume:1:*)
    printf '#2\tINITED cov: 8 ft: 8 corp: 1/1b exec/s: 0 rss: 10Mb\n'
    timeout 2 "stalled input" ;;
  resume:2:3)
    printf '#3\tDONE   cov: 9 ft: 9 corp: 2/2b exec/s: 3 rss: 10Mb\n'
    stats 3 ;;
  laststall:1:*)
    printf '#5\tINITED cov: 6 ft: 6 corp: 1/1b exec/s: 0 rss: 10Mb\n'
    timeout 5 "last input" ;;
  *)
    echo "stand-in $name: unexpected session $session with $*"
    exit 1 ;;
esac
