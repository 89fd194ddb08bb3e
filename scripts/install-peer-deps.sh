#!/usr/bin/env bash
# Installs the Debian packages that only the comparison benchmarks (`make bench-peers`) need: the libraries
# they measure ours against. Nothing else links them. Idempotent, like install-deps.sh.
set -euo pipefail

packages=(pkg-config libbullet-dev libccd-dev)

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

echo "install-peer-deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
