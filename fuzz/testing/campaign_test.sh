#!/usr/bin/env bash
# campaign.sh against stand-in targets (stand_in_target.sh) that print what
# libFuzzer prints: a stall is passed over however it comes (during the seed
# replay before any figures, as the time or the runs run out, with runs
# left), a slow input and a crash fail, and no target's line carries another
# target's figures. Nothing here depends on how fast the machine is: the
# stand-ins sleep or spin for fixed amounts that only a slower machine
# stretches.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/fuzz" "$scratch/build/fuzz" "$scratch/seeds" "$scratch/state"
cp "$here/../campaign.sh" "$scratch/fuzz/"
echo seed >"$scratch/seeds/seed"
for name in clean seedstall slow crash resume laststall; do
  ln -s "$here/stand_in_target.sh" "$scratch/build/fuzz/fuzz_$name"
  echo "$scratch/seeds" >"$scratch/build/fuzz/fuzz_$name.seeds"
done
export VESTRIM_FUZZ_BUILD=$scratch/build STAND_IN_STATE=$scratch/state
failures=0

# campaign ARGS... -- EXPECTED_STATUS EXPECTED_LINE...: the closing lines,
# in target order, and the exit status.
campaign() {
  local args=() status=0 output expected
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  output=$("$scratch/fuzz/campaign.sh" "${args[@]}" 2>&1) || status=$?
  expected=$(printf '%s\n' "${@:2}")
  if [ "$status" != "$1" ] || [ "$(grep '^fuzz ' <<<"$output")" != "$expected" ]; then
    printf 'campaign.sh %s: status %s, expected %s; output:\n%s\nexpected lines:\n%s\n' \
      "${args[*]}" "$status" "$1" "$output" "$expected"
    failures=$((failures + 1))
  fi
}

# One second each, two at a time: seedstall's timeout comes after its second.
campaign -j 2 1 clean seedstall -- 0 \
  'fuzz clean      ok: 1234 executions, 77 edges, slowest input 0 s, peak 10 MB, 0 stalls passed over' \
  'fuzz seedstall  ok: 0 executions, ? edges, slowest input 0 s, peak 10 MB, 1 stalls passed over'
# Five runs each, two at a time: resume and slow time out after two runs and
# run the other three, laststall times out on its fifth.
campaign -j 2 -n 5 600 resume laststall slow crash -- 1 \
  'fuzz resume     ok: 5 executions, 9 edges, slowest input 0 s, peak 10 MB, 1 stalls passed over' \
  'fuzz laststall  ok: 5 executions, 6 edges, slowest input 0 s, peak 10 MB, 1 stalls passed over' \
  'fuzz slow       FAILED: 5 executions, 5 edges, slowest input 0 s, peak 10 MB, 0 stalls passed over' \
  'fuzz crash      FAILED: 0 executions, ? edges, slowest input 0 s, peak 0 MB, 0 stalls passed over'

findings=$scratch/fuzz-findings
for kept in seedstall-stall- slow-timeout- resume-stall- laststall-stall-; do
  compgen -G "$findings/$kept*" >/dev/null || { echo "no $kept file in fuzz-findings/"; failures=$((failures + 1)); }
done
if compgen -G "$findings/*-stall-*" | grep -q slow; then
  echo "the slow input was kept as a stall"
  failures=$((failures + 1))
fi
exit $((failures > 0))
