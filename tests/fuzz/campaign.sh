#!/usr/bin/env bash
# The fuzz campaign: builds the fuzz preset (clang, libFuzzer, ASan+UBSan),
# runs every target (or the ones named) one after another for RUNS executions
# or TIME seconds, whichever comes first, starting from the corpus kept in the
# repository, then merges what the run found back into that corpus, reduced to
# a small set with the same coverage. Prints one line per target: executions,
# executions per second, time and findings (crash, leak, time-out and
# out-of-memory inputs, kept under build-fuzz/campaign/<target>/). The
# machine may be shared: executions per second of processor time are given
# beside the wall-clock rate.
#
#   tests/fuzz/campaign.sh                       # every target, 10^7 runs or 30 min
#   RUNS=100000 TIME=60 tests/fuzz/campaign.sh fuzz_gif rules_fuzz
#   NO_BUILD=1 tests/fuzz/campaign.sh ...        # use the binaries as built
#
# One target runs at a time under `nice`; the results are appended to
# build-fuzz/campaign/results.tsv as well.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
RUNS=${RUNS:-10000000}
TIME=${TIME:-1800}
NICE=${NICE:-10}
bin=build-fuzz/fuzz
out=build-fuzz/campaign

if [ -z "${NO_BUILD:-}" ]; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache} CCACHE_BASEDIR=$root
  cmake --preset fuzz >/dev/null || exit 1
  targets_to_build=$(sed -n 's/^tarnel_add_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' tests/fuzz/*/CMakeLists.txt)
  # shellcheck disable=SC2086
  nice -n "$NICE" cmake --build build-fuzz -j"${JOBS:-2}" --target $targets_to_build || exit 1
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(sed -n 's/^tarnel_add_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' tests/fuzz/*/CMakeLists.txt)
fi

# The kept corpus of a target: corpus/<target>/ beside the CMakeLists.txt
# that declares it.
corpus_of() {
  local decl
  decl=$(grep -l "^tarnel_add_fuzzer($1\b" tests/fuzz/*/CMakeLists.txt | head -1)
  echo "$(dirname "$decl")/corpus/$1"
}

mkdir -p "$out"
rows=()
for t in "${targets[@]}"; do
  exe=$bin/$t
  [ -x "$exe" ] || { echo "$t: not built ($exe)" >&2; continue; }
  keep=$(corpus_of "$t")
  work=$out/$t
  rm -rf "$work/merged"
  mkdir -p "$keep" "$work/queue" "$work/merged" "$work/artifacts"
  start=$(date +%s)
  # Inputs may grow to 16 whole messages (the message targets read 272
  # bytes at a time).
  TIMEFORMAT='%U %S'
  { time nice -n "$NICE" "$exe" -runs="$RUNS" -max_total_time="$TIME" -timeout=10 -rss_limit_mb=3072 \
      -max_len=4353 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/queue" "$keep" >"$work/run.log" 2>&1; } 2>"$work/cpu"
  status=$?
  secs=$(($(date +%s) - start))
  read -r user sys <"$work/cpu"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", u + s }')
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/run.log" | tail -1)
  per_cpu=$(awk -v e="${execs:-0}" -v c="$cpu" 'BEGIN { printf "%d", (c > 0 ? e / c : 0) }')
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/run.log" | tail -1)
  findings=$(find "$work/artifacts" -type f | wc -l)
  # The kept corpus becomes a small set of inputs with the edges of the kept
  # corpus and the run's finds together (hit counts left out, or the set
  # grows to hundreds of files).
  nice -n "$NICE" "$exe" -set_cover_merge=1 -use_counters=0 "$work/merged" "$keep" "$work/queue" \
    >"$work/merge.log" 2>&1 &&
    { rm -f "$keep"/*; cp "$work/merged"/* "$keep"/ 2>/dev/null; }
  kept=$(find "$keep" -type f | wc -l)
  row=$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s' "$t" "${execs:-?}" "${rate:-?}" "$per_cpu" "${secs}s" "$findings" \
    "$kept" "$status")
  rows+=("$row")
  printf '%s\t%s\n' "$(date -u +%FT%TZ)" "$row" >>"$out/results.tsv"
  echo "$row"
done

echo
printf '%-24s %12s %8s %10s %8s %9s %7s\n' target execs exec/s exec/CPU-s time findings corpus
for r in "${rows[@]}"; do
  IFS=$'\t' read -r t e r2 c s f k _ <<<"${r//$'\t'$'\t'/$'\t'-$'\t'}"
  printf '%-24s %12s %8s %10s %8s %9s %7s\n' "$t" "$e" "$r2" "$c" "$s" "$f" "$k"
done
