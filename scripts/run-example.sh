#!/usr/bin/env bash
# Sets up a fresh machine, builds the tree and renders the example patch
# (examples/typical_road.json: the state-variable filter over a saw) into
# build/example-output.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake -S . -B build/default -G Ninja
cmake --build build/default

build/default/host/tool/vxhost render examples/typical_road.json \
  --modules build/default/modules -o build/example-output
echo "run-example: the rendered outputs are in build/example-output"
