#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need, or the packages named
# as arguments instead (scripts/install-peer-deps.sh names the comparison libraries).
# Idempotent: when everything is present it touches nothing and returns at once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libboost-python-dev libboost-serialization-dev libboost-iostreams-dev
  libboost-system-dev libboost-filesystem-dev
  libeigen3-dev libfast-float-dev
  python3-dev python3-numpy python3-pytest python3-scipy python3-mpmath
  liburdfdom-dev libconsole-bridge-dev libsdformat-dev liboctomap-dev libassimp-dev
  libqhull-dev
  libpng-dev
  googletest libgtest-dev libbenchmark-dev
  # Robot files only (no library is linked): the MJCF reader's tests read MuJoCo's samples and DART's files.
  libmujoco-samples dart-doc
)
if [[ $# -gt 0 ]]; then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
