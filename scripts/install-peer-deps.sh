#!/usr/bin/env bash
# Installs the Debian packages that only the comparison benchmarks (`make bench-peers`) need: the libraries
# they measure ours against. Nothing else links them. Idempotent, like install-deps.sh, which does the work.
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" pkg-config libbullet-dev libccd-dev libmujoco-dev libmujoco-samples
