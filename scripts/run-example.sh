#!/usr/bin/env bash
# Sets up a fresh machine, builds what the main job needs (the tool vxhost and
# the deliverables; no tests, no benchmarks) into build/default, and renders
# the example patch (examples/wave_osc_sweep.json: a wave_osc sawtooth through
# state_variable_filter, its cutoff swept by a second, slow wave_osc) into
# build/example-output.
#
# build/default holds what users load into a host, so it is a release build
# with framework assertions off: a plug-in must not stop its host on a bad
# call. Both settings are passed every time, so that a build/default
# configured otherwise before ends up as this build too. (The developer
# build of scripts/test.sh keeps the assertions on.)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake -S . -B build/default -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_ASSERTIONS=OFF \
  -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF >/dev/null
cmake --build build/default --target vxhost deliverables

build/default/bin/vxhost render examples/wave_osc_sweep.json \
  --modules build/default/modules -o build/example-output
echo "run-example: the rendered outputs are in build/example-output"
