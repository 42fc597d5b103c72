#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the build, the tests and the
# demo need. Does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-wqy-microhei
  libpng-dev zlib1g-dev nlohmann-json3-dev
  libcurl4-openssl-dev
  libgif-dev
  python3 python3-pil fonts-dejavu-core fonts-dejavu-extra
  xvfb openbox xdotool x11-utils imagemagick
  strace
  espeak-ng
  microsocks dante-server
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); else
    echo "need root to install: ${missing[*]}" >&2; exit 1
  fi
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
