#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them from their seeds.
#
#   fuzz/campaign.sh [-j JOBS] [-n RUNS] SECONDS [TARGET ...]
#
# Each target (all of them when none is named) runs for SECONDS, or until it
# has executed RUNS inputs when -n is given, whichever comes first. JOBS
# targets run at once (and the build uses JOBS jobs): -j, else the
# environment's VESTRIM_FUZZ_JOBS, else as many as there are cores.
#
# A crash, an input slower than 1 s, an allocation over 2 GiB or a leak
# fails the run: the input is kept in fuzz-findings/ and the script exits 1.
# libFuzzer's timeout is wall time, so on a loaded machine a fast input can
# trip it while the allocator stalls or other work takes the cores; a
# timed-out input is therefore run again on its own three times, and only
# when the fastest of those runs also takes 1 s or more is it a finding. Otherwise it is kept as
# fuzz-findings/NAME-stall-HASH and the target resumes from its corpus for
# the time and runs left.
#
# The sanitizer allocator keeps freed memory mapped rather than handing it
# back to the system in batches: the release is where those stalls were
# seen, and memory use stays bounded by the quarantine and the inputs' peak.
#
# New corpus entries go to a scratch folder and are thrown away. Each
# target's closing figures (executions, coverage, slowest input, peak
# memory, stalls passed over) are printed; its whole log is kept as
# fuzz-findings/NAME.log.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: fuzz/campaign.sh [-j JOBS] [-n RUNS] SECONDS [TARGET ...]"
jobs=${VESTRIM_FUZZ_JOBS:-$(nproc)}
runs=-1
while getopts "j:n:" option; do
  case "$option" in
    j) jobs=$OPTARG ;;
    n) runs=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:?$usage}
shift
[[ "$jobs" =~ ^[1-9][0-9]*$ && "$runs" =~ ^-?[0-9]+$ && "$seconds" =~ ^[0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_release_to_os_interval_ms=-1"
build=build-fuzz
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRIM_FUZZ=ON -DVESTRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for seeds in "$build"/fuzz/fuzz_*.seeds; do
    name=$(basename "$seeds" .seeds)
    targets+=("${name#fuzz_}")
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p fuzz-findings

# Succeeds when `input`, run three times on its own without failing, takes
# under 1 s at least once: the fastest run is the one least disturbed.
replays_fast() {  # binary input
  local times
  times=$("$1" "$2" "$2" "$2" 2>&1 | sed -nE 's/^Executed .* in ([0-9]+) ms$/\1/p') || return 1
  [ "$(wc -l <<<"$times")" -eq 3 ] && grep -qE '^[0-9]{1,3}$' <<<"$times"
}

# Runs one target until its time or runs are spent or it finds something;
# leaves "executions edges slowest peak stalls" in $work/NAME.figures.
run_target() {  # name
  local name=$1 binary=$build/fuzz/fuzz_$1 args=()
  mkdir -p "$work/$name"
  while IFS= read -r line; do
    case "$line" in
      dict=*) args+=("-dict=${line#dict=}") ;;
      max_len=*) args+=("-max_len=${line#max_len=}") ;;
      "") ;;
      *) [ -d "$line" ] && args+=("$line") ;;
    esac
  done <"$build/fuzz/fuzz_$name.seeds"
  local log=$work/$name.log status=0 done_runs=0 edges=? slowest=0 peak=0 stalls=0
  local deadline=$((SECONDS + seconds)) left want execs value artifact
  : >"fuzz-findings/$name.log"
  while :; do
    left=$((deadline - SECONDS))
    want=-1
    ((runs < 0)) || want=$((runs - done_runs))
    ((left > 0 && want != 0)) || break
    status=0
    "$binary" -max_total_time="$left" -runs="$want" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="fuzz-findings/$name-" "$work/$name" "${args[@]}" \
      >"$log" 2>&1 || status=$?
    cat "$log" >>"fuzz-findings/$name.log"
    execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | head -n1)
    done_runs=$((done_runs + ${execs:-0}))
    value=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n1 | sed -E 's/.*cov: ([0-9]+).*/\1/')
    [ -z "$value" ] || edges=$value
    value=$(sed -nE 's/^stat::slowest_unit_time_sec: *([0-9]+).*/\1/p' "$log" | head -n1)
    ((${value:-0} <= slowest)) || slowest=$value
    value=$(sed -nE 's/^stat::peak_rss_mb: *([0-9]+).*/\1/p' "$log" | head -n1)
    ((${value:-0} <= peak)) || peak=$value
    ((status != 0)) || break
    artifact=$(sed -nE 's/.*Test unit written to (.*)$/\1/p' "$log" | tail -n1)
    if grep -q 'ERROR: libFuzzer: timeout' "$log" && [ -f "$artifact" ] && replays_fast "$binary" "$artifact"; then
      mv "$artifact" "${artifact/-timeout-/-stall-}"
      stalls=$((stalls + 1))
      continue
    fi
    break
  done
  echo "$done_runs $edges $slowest $peak $stalls" >"$work/$name.figures"
  return "$status"
}

failed=0
pids=()
for name in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_target "$name" &
  pids+=("$!:$name")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*} name=${entry#*:}
  if wait "$pid"; then status=ok; else status=FAILED; failed=1; fi
  read -r execs edges slowest peak stalls <"$work/$name.figures" || true
  printf 'fuzz %-10s %s: %s executions, %s edges, slowest input %s s, peak %s MB, %s stalls passed over\n' \
    "$name" "$status" "${execs:-?}" "${edges:-?}" "${slowest:-?}" "${peak:-?}" "${stalls:-?}"
  if [ "$status" = FAILED ]; then tail -n 40 "$work/$name.log"; fi
done
exit "$failed"
