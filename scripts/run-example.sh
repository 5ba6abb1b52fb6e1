#!/usr/bin/env bash
# Sets up a fresh machine, builds what the main job needs (the tool vxhost and
# the deliverables; no tests, no benchmarks) into build/default, and renders
# the example patch (examples/wave_osc_sweep.json: a wave_osc sawtooth through
# state_variable_filter, its cutoff swept by a second, slow wave_osc) into
# build/example-output.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake -S . -B build/default -G Ninja -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF >/dev/null
cmake --build build/default --target vxhost deliverables

build/default/bin/vxhost render examples/wave_osc_sweep.json \
  --modules build/default/modules -o build/example-output
echo "run-example: the rendered outputs are in build/example-output"
