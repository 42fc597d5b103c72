#!/usr/bin/env bash
# The performance figures of the table client beside their anchors, in one
# run (README, "Performance"). Builds the Release preset's programs and
# benchmarks it needs, then measures with nothing else of ours running:
#
#   tests/bench/app/run.sh [--runs N] [--idle-seconds S] [--before OTHER_TARNEL]
#                          [--only startup,idle,frame,benches] [--json FILE]
#                          [--no-build]
#
# The machine should be otherwise quiet: every figure is a wall-clock or CPU
# reading of real processes.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=1
args=()
for a in "$@"; do
  if [ "$a" = "--no-build" ]; then build=0; else args+=("$a"); fi
done
if [ "$build" = 1 ]; then
  ./scripts/deps.sh
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
  cmake --preset release -DTARNEL_BENCH=ON >/dev/null
  cmake --build --preset release -j "$(nproc)" --target demo_programs anchor_window frame_bench \
    bench_gif rules_bench results_bench bench_server_bots
fi
# Debian's interpreter: the script needs only its standard library.
exec /usr/bin/python3 tests/bench/app/perf.py --build build "${args[@]}"
