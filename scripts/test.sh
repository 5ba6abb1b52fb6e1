#!/usr/bin/env bash
# Sets up a fresh machine, builds the whole tree twice and runs every test in
# both builds: the developer build (framework assertions on) and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (assertions off, so the
# paths that skip a failed check run under the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
}

run_suite build/test -DVX_ASSERTIONS=ON
run_suite build/asan -DVX_ASSERTIONS=OFF -DVX_SANITIZE=ON -DVX_BUILD_BENCH=OFF
