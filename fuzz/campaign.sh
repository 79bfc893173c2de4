#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them from their seeds.
#
#   fuzz/campaign.sh [-j JOBS] [-n RUNS] SECONDS [TARGET ...]
#
# Each target (all of them when none is named) runs for SECONDS, or until it
# has executed RUNS inputs when -n is given, whichever comes first. JOBS
# targets run at once (and the build uses JOBS jobs): -j, else the
# environment's VESTRIM_FUZZ_JOBS, else as many as there are cores. A crash, an input slower than 1 s, an allocation
# over 2 GiB or a leak fails the run: the input is kept in fuzz-findings/ and
# the script exits 1. New corpus entries go to a scratch folder and are
# thrown away. Each target's closing figures (executions, coverage, slowest
# input, peak memory) are printed; its whole log is kept as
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
build=build-fuzz
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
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

run_target() {  # name
  local name=$1 binary=$build/fuzz/fuzz_$1 args=()
  mkdir -p "$work/$name"
  while IFS= read -r line; do
    case "$line" in
      dict=*) args+=("-dict=${line#dict=}") ;;
      "") ;;
      *) [ -d "$line" ] && args+=("$line") ;;
    esac
  done <"$build/fuzz/fuzz_$name.seeds"
  local status=0
  "$binary" -max_total_time="$seconds" -runs="$runs" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="fuzz-findings/$name-" "$work/$name" "${args[@]}" \
    >"$work/$name.log" 2>&1 || status=$?
  cp "$work/$name.log" "fuzz-findings/$name.log"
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
  execs=$(grep -m1 '^stat::number_of_executed_units' "$work/$name.log" | awk '{print $2}')
  cov=$(grep -E '^#[0-9]+.*cov: ' "$work/$name.log" | tail -n1 | sed -E 's/.*cov: ([0-9]+).*/\1/')
  slowest=$(grep -m1 '^stat::slowest_unit_time_sec' "$work/$name.log" | awk '{print $2}')
  rss=$(grep -m1 '^stat::peak_rss_mb' "$work/$name.log" | awk '{print $2}')
  printf 'fuzz %-10s %s: %s executions, %s edges, slowest input %s s, peak %s MB\n' \
    "$name" "$status" "${execs:-?}" "${cov:-?}" "${slowest:-?}" "${rss:-?}"
  if [ "$status" = FAILED ]; then tail -n 40 "$work/$name.log"; fi
done
exit "$failed"
