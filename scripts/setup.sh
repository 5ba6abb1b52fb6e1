#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the project:
# the 32-bit toolchain, the i386 builds of the libraries, and clang with its
# 32-bit libFuzzer runtime for the fuzz targets. Idempotent: it
# installs only missing packages and does nothing when all are present.
set -euo pipefail

packages=(
  g++-multilib cmake ninja-build
  libgtest-dev:i386 libbenchmark-dev:i386
  libsndfile1-dev:i386 nlohmann-json3-dev libcli11-dev
  clang libclang-rt-14-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
elif [ "${need_update:-0}" = 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
