#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them from their seeds.
#
#   fuzz/campaign.sh SECONDS [TARGET ...]
#
# Each target (all of them when none is named) runs for SECONDS, as many at
# once as there are cores. A crash, an input slower than 1 s, an allocation
# over 2 GiB or a leak fails the run: the input is kept in fuzz-findings/ and
# the script exits 1. New corpus entries go to a scratch folder and are
# thrown away. Each target's closing figures (executions, coverage) are
# printed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/campaign.sh SECONDS [TARGET ...]}
shift
build=build-fuzz
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRIM_FUZZ=ON -DVESTRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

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
  "$binary" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="fuzz-findings/$name-" "$work/$name" "${args[@]}" \
    >"$work/$name.log" 2>&1
}

failed=0
pids=()
for name in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n || true; done
  run_target "$name" &
  pids+=("$!:$name")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*} name=${entry#*:}
  if wait "$pid"; then status=ok; else status=FAILED; failed=1; fi
  execs=$(grep -m1 '^stat::number_of_executed_units' "$work/$name.log" | awk '{print $2}')
  cov=$(grep -E '^#[0-9]+.*cov: ' "$work/$name.log" | tail -n1 | sed -E 's/.*cov: ([0-9]+).*/\1/')
  printf 'fuzz %-8s %s: %s executions, %s edges\n' "$name" "$status" "${execs:-?}" "${cov:-?}"
  if [ "$status" = FAILED ]; then tail -n 40 "$work/$name.log"; fi
done
exit "$failed"
