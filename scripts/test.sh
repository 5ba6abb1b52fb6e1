#!/usr/bin/env bash
# Sets up a fresh machine, builds the whole tree twice and runs every test in
# both builds: the developer build in build/test (framework assertions on)
# and a build with AddressSanitizer and UndefinedBehaviorSanitizer in
# build/asan (assertions off, so the paths that skip a failed check run under
# the sanitizers).
#
# Each build's test log is kept in <build>/ctest.log; only failing tests are
# shown in full. The output ends with one line per build, the build folder
# and its counts of tests passed, failed and skipped:
#   build/test: <n> passed, <n> failed, <n> skipped
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

summaries=()
failed=0

# run_suite <build folder> <cmake options...>
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
  local log=$dir/ctest.log status=0
  # Files the modules cache (the oscillator's wave tables) go to the build
  # folder, not to the user's cache directory.
  mkdir -p "$dir/system"
  VX_SYSTEM_DIR="$PWD/$dir/system" \
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" >"$log" 2>&1 || status=$?

  # "100% tests passed, 0 tests failed out of 320"
  local counts total failures skipped
  counts=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$counts" ]; then
    echo "test.sh: $dir: ctest ended without a summary; the end of $log:" >&2
    tail -n 20 "$log" >&2
    summaries+=("$dir: ctest did not finish (see $log)")
    failed=1
    return
  fi
  failures=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$counts")
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$counts")
  # ctest counts skipped tests (GTEST_SKIP) among the passed ones and lists
  # them as "(Skipped)".
  skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
  if [ "$status" -ne 0 ] || [ "$failures" -ne 0 ]; then
    # Everything but the lines of passing tests: the failures' output and
    # ctest's list of failed tests.
    echo "test.sh: $dir: failing tests (full log: $log):" >&2
    grep -vE '^ *(Start +[0-9]+: |[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed )' "$log" |
      sed -E 's/ \.{3,}/ /' >&2 || true
    failed=1
  fi
  summaries+=("$dir: $((total - failures - skipped)) passed, $failures failed, $skipped skipped")
}

run_suite build/test -DVX_ASSERTIONS=ON
run_suite build/asan -DVX_ASSERTIONS=OFF -DVX_SANITIZE=ON -DVX_BUILD_BENCH=OFF

printf '%s\n' "${summaries[@]}"
exit "$failed"
