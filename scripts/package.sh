#!/usr/bin/env bash
# Builds the programs in Release (the release preset's build/ folder) and
# makes the Debian package build/tarnel_<version>_amd64.deb with CPack.
# Installs what is missing first, like the other scripts.
#   ./scripts/package.sh            then: apt-get install ./build/tarnel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

# The package installs under /usr: the manual pages name the folders there.
cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
# Only what the package holds; the tests of the same folder are built by
# scripts/test.sh.
cmake --build --preset release -j "$(nproc)" --target install_programs
rm -f build/tarnel_*.deb
# A umask that lets group or others write would be packed into the files'
# modes; the package's files are 0644 and 0755.
umask 022
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tarnel_*_amd64.deb)
echo "$deb ($(stat -c %s "$deb") bytes)"
dpkg-deb --field "$deb" Depends Recommends
