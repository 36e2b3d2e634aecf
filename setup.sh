#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine: installs the packages the build
# needs, builds the suite (which generates the atomic data from xraylib) and
# runs the main job on the bundled example.
#   ./setup.sh              install, build, run the example
#   ./setup.sh --deps-only  install the packages only
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libxrl-dev libgsl-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
[ "${1:-}" = "--deps-only" ] && exit 0

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -x examples/run.sh ]; then
  examples/run.sh
fi
