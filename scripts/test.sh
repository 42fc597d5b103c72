#!/usr/bin/env bash
# Installs what is missing, builds the Release and the sanitizer build, and
# runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so that another clone reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The sanitizer build carries debug information, for which ccache by default
# also hashes the working directory: every fresh clone would miss. The
# objects differ only in the recorded build path.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
jobs="$(nproc)"

status=0
echo "=== layers: no include runs to a higher layer"
if ! python3 tools/check_layers.py; then status=1; fi
for preset in release asan; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: tests"
  if ! ctest --preset "$preset"; then status=1; fi
done
exit $status
