#!/usr/bin/env bash
# Installs the Debian packages the library, its tests and benchmarks need, only when missing.
# Idempotent: packages already present are left alone and apt is not touched.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libeigen3-dev
  libmumps-seq-dev
  libsuitesparse-dev
  libopenblas-dev
  libgtest-dev libgmock-dev
  libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "setup: missing packages (${missing[*]}) and not root; install them as root" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine's package lists may be empty or stale: refresh them once.
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
