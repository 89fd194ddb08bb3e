#!/usr/bin/env bash
# Installs the comparison libraries of the peer benchmarks (Debian's libbullet-dev and libccd-dev) when
# missing; with both present it touches nothing.
set -euo pipefail
missing=()
for p in libbullet-dev libccd-dev pkg-config; do
  if [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" != "install ok installed" ]]; then missing+=("$p"); fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "install-peer-libraries: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
