#!/usr/bin/env bash
# Installs what is missing, builds the demo's programs (Release), and starts the demo
# table: a game server with three bots on loopback, the lobby stand-in and
# the table client.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so that another clone reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target demo_programs
if [ ! -x build/bin/tarnel-demo ]; then
  echo "The demo table is not built yet: tarnel-demo is still missing." >&2
  exit 1
fi
exec build/bin/tarnel-demo "$@"
