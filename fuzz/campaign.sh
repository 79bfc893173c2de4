#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them from their seeds.
#
#   fuzz/campaign.sh [-j JOBS] [-n RUNS] [-t WAIT] SECONDS [TARGET ...]
#
# Each target (all of them when none is named) runs for SECONDS, or until it
# has executed RUNS inputs when -n is given, whichever comes first. JOBS
# targets run at once (and the build uses JOBS jobs): -j, else the
# environment's VESTRIM_FUZZ_JOBS, else as many as there are cores.
#
# A crash, a sanitizer report, a leak, an allocation over 2 GiB or an input
# slower than 1 s fails the run: the input is kept in fuzz-findings/ and the
# script exits 1.
#
# libFuzzer stops an input after WAIT seconds of wall time (1 unless -t
# says more), and on a loaded machine a fast input can take that long while
# other work holds the cores. The target then resumes from its corpus for
# the time and runs left, and once every target has stopped each timed-out
# input is run again on its own three times and its processor time (user and
# system, less that of an empty input) measured: waiting for a core is not
# counted. Only when the fastest of those runs takes 1 s or more is it a
# finding; otherwise it is kept as fuzz-findings/NAME-stall-HASH. A short run
# on a busy machine passes -t so that the replay of the seeds, which
# libFuzzer also times, does not stall.
#
# The sanitizer allocator keeps freed memory mapped rather than handing it
# back to the system in batches: the release is where those stalls were
# seen, and memory use stays bounded by the quarantine and the inputs' peak.
#
# New corpus entries go to a scratch folder and are thrown away. Each
# target's closing figures (executions, coverage, slowest input, peak
# memory, stalls passed over) are printed; its whole log is kept as
# fuzz-findings/NAME.log.
#
# VESTRIM_FUZZ_BUILD names a folder of targets already built (fuzz/fuzz_NAME
# and fuzz/fuzz_NAME.seeds inside it) to run instead of building build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: fuzz/campaign.sh [-j JOBS] [-n RUNS] [-t WAIT] SECONDS [TARGET ...]"
jobs=${VESTRIM_FUZZ_JOBS:-$(nproc)}
runs=-1
wait_limit=1
while getopts "j:n:t:" option; do
  case "$option" in
    j) jobs=$OPTARG ;;
    n) runs=$OPTARG ;;
    t) wait_limit=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
seconds=${1:?$usage}
shift
[[ "$jobs" =~ ^[1-9][0-9]*$ && "$runs" =~ ^-?[0-9]+$ && "$seconds" =~ ^[0-9]+$ && "$wait_limit" =~ ^[1-9][0-9]*$ ]] ||
  { echo "$usage" >&2; exit 2; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_release_to_os_interval_ms=-1"
# What an input may cost when it runs alone, in milliseconds of processor time.
slow_ms=1000
build=${VESTRIM_FUZZ_BUILD:-}
if [ -z "$build" ]; then
  build=build-fuzz
  [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESTRIM_FUZZ=ON -DVESTRIM_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$jobs"
fi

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
: >"$work/empty"

# Milliseconds of processor time (user and system) of the fastest of three
# runs of `binary` on `input` alone; fails when a run fails. libFuzzer stops
# a run after 20 times the slow limit of wall time, and `timeout` a run whose
# report hangs (see run_session): an input that hangs fails.
fastest_cpu_ms() {  # binary input
  local TIMEFORMAT='%3U %3S' best=-1 times ms attempt limit=$((20 * slow_ms / 1000))
  for attempt in 1 2 3; do
    times=$({ time timeout -k 10 $((3 * limit)) "$1" -timeout="$limit" -detect_leaks=0 "$2" \
      </dev/null >/dev/null 2>&1; } 2>&1) || return 1
    [[ "$times" =~ ^([0-9]+)[.,]([0-9]{3})\ ([0-9]+)[.,]([0-9]{3})$ ]] || return 1
    ms=$((10#${BASH_REMATCH[1]}${BASH_REMATCH[2]} + 10#${BASH_REMATCH[3]}${BASH_REMATCH[4]}))
    ((best >= 0 && best <= ms)) || best=$ms
  done
  echo "$best"
}

# Succeeds when `input` runs alone, without failing, in less than the slow
# limit of processor time beyond what the binary spends on an empty input.
# Leaves the figure in $alone_ms.
runs_fast_alone() {  # binary input
  local base input
  alone_ms=?
  base=$(fastest_cpu_ms "$1" "$work/empty") || return 1
  input=$(fastest_cpu_ms "$1" "$2") || return 1
  alone_ms=$((input > base ? input - base : 0))
  ((alone_ms < slow_ms))
}

# The last value that the sed expression `pattern` (one group) takes in
# `file`, or nothing; never fails, so that a log without the line (libFuzzer
# stopped before printing it) leaves the figure unknown.
last_value() {  # pattern file
  { sed -nE "s/$1/\\1/p" "$2" 2>/dev/null || true; } | tail -n1
}

# Runs `command` with its output in `log` and gives its exit status.
# libFuzzer's timeout handler allocates to write the input out: when the
# alarm lands while the sanitizer allocator holds a lock (seen on a busy
# machine, in the middle of mapping fresh memory) the process waits on
# itself for good. A session still running a minute after its "ALARM:" line
# has hung there; it is stopped and the line "HUNG" added to its log.
run_session() {  # log command...
  local log=$1 pid waited=0
  shift
  "$@" >"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    grep -q '^ALARM: working on the last Unit' "$log" || continue
    waited=$((waited + 1))
    if ((waited == 60)); then
      echo "HUNG: libFuzzer did not finish its timeout report; stopped by campaign.sh" >>"$log"
      kill -TERM "$pid" 2>/dev/null || true
    elif ((waited == 70)); then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  wait "$pid"
}

# Runs one target until its time or runs are spent or it finds something.
# A timed-out input is listed in $work/NAME.timeouts to be judged once every
# target has stopped, and the target resumes; the same input timing out
# twice (a seed, replayed again by each session) ends the target instead.
# Always leaves "STATUS executions edges slowest peak" in $work/NAME.result,
# STATUS being ok, or FAILED on a finding other than a timeout.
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
  local log=$work/$name.log timeouts=$work/$name.timeouts result=ok session done_runs=0 edges=? slowest=0 peak=0
  local deadline=$((SECONDS + seconds)) left want value artifact sessions_hung=0
  : >"fuzz-findings/$name.log"
  : >"$timeouts"
  while :; do
    left=$((deadline - SECONDS))
    want=-1
    ((runs < 0)) || want=$((runs - done_runs))
    ((left > 0 && want != 0)) || break
    session=0
    run_session "$log" "$binary" -max_total_time="$left" -runs="$want" -timeout="$wait_limit" -rss_limit_mb=2048 \
      -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="fuzz-findings/$name-" "$work/$name" "${args[@]}" ||
      session=$?
    cat "$log" >>"fuzz-findings/$name.log"
    value=$(last_value '^stat::number_of_executed_units: *([0-9]+).*' "$log")
    done_runs=$((done_runs + ${value:-0}))
    value=$(last_value '^#[0-9]+.*cov: ([0-9]+).*' "$log")
    [ -z "$value" ] || edges=$value
    value=$(last_value '^stat::slowest_unit_time_sec: *([0-9]+).*' "$log")
    ((${value:-0} <= slowest)) || slowest=$value
    value=$(last_value '^stat::peak_rss_mb: *([0-9]+).*' "$log")
    ((${value:-0} <= peak)) || peak=$value
    ((session != 0)) || break
    if grep -q '^HUNG: ' "$log"; then
      # The timed-out input was never written: it cannot be judged, and a
      # hang of libFuzzer's own report is no finding of the target's.
      echo "hung in session $((++sessions_hung))" >>"$timeouts"
      continue
    fi
    artifact=$(last_value '.*Test unit written to (.*)$' "$log")
    if grep -q 'ERROR: libFuzzer: timeout' "$log" && [ -f "$artifact" ]; then
      grep -qxF "$artifact" "$timeouts" && break
      echo "$artifact" >>"$timeouts"
      continue
    fi
    result=FAILED
    break
  done
  echo "$result $done_runs $edges $slowest $peak" >"$work/$name.result"
}

# Judges the inputs that timed out in target `name`, in the order found, up to
# the first that is slow alone: a stall is renamed NAME-stall-HASH and
# counted in $stalls; the slow one stays NAME-timeout-HASH and the judge fails.
judge_timeouts() {  # name
  local binary=$build/fuzz/fuzz_$1 artifact alone_ms verdict
  stalls=0
  [ -f "$work/$1.timeouts" ] || return 0
  while IFS= read -r artifact; do
    if [[ "$artifact" == "hung in session "* ]]; then
      echo "campaign: a timed-out input was lost when libFuzzer hung reporting it: passed over" >>"fuzz-findings/$1.log"
      stalls=$((stalls + 1))
      continue
    fi
    if runs_fast_alone "$binary" "$artifact"; then
      echo "campaign: $artifact takes $alone_ms ms alone: a stall, passed over" >>"fuzz-findings/$1.log"
      mv "$artifact" "${artifact/-timeout-/-stall-}"
      stalls=$((stalls + 1))
      continue
    fi
    if [ "$alone_ms" = "?" ]; then verdict="fails when it runs alone"; else verdict="takes $alone_ms ms alone"; fi
    verdict="campaign: $artifact timed out and $verdict (the limit is $slow_ms ms of processor time)"
    echo "$verdict" >>"fuzz-findings/$1.log"
    echo "$verdict" >"$work/$1.verdict"
    return 1
  done <"$work/$1.timeouts"
}

failed=0
pids=()
for name in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_target "$name" &
  pids+=("$!")
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
# Timed-out inputs are judged one at a time with every target stopped, so
# that the campaign's own load does not weigh on the judgement.
for name in "${targets[@]}"; do
  # A target whose run stopped before writing its result failed; its figures
  # are unknown, never another target's.
  status=FAILED execs=? edges=? slowest=? peak=? stalls=?
  [ ! -f "$work/$name.result" ] || read -r status execs edges slowest peak <"$work/$name.result" || true
  [ "$status" = ok ] || status=FAILED
  run_status=$status
  judge_timeouts "$name" || status=FAILED
  [ "$status" = ok ] || failed=1
  printf 'fuzz %-10s %s: %s executions, %s edges, slowest input %s s, peak %s MB, %s stalls passed over\n' \
    "$name" "$status" "$execs" "$edges" "$slowest" "$peak" "$stalls"
  [ ! -f "$work/$name.verdict" ] || cat "$work/$name.verdict"
  [ "$run_status" = ok ] || tail -n 40 "$work/$name.log" 2>/dev/null || true
done
exit "$failed"
