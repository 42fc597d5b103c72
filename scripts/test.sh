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
  if [ "$preset" = release ]; then
    # Once, from the Release build just made: the Debian package (lintian,
    # the desktop entry and metainfo as installed, a whole game from the
    # menu entry as a user, and the removal). Needs root or sudo.
    echo "=== release: package"
    if ! ./scripts/package.sh || ! tests/package/package_test.py build/tarnel_*_amd64.deb; then status=1; fi
  fi
done
exit $status
