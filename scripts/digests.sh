#!/usr/bin/env bash
# Prints digests of everything the deliverables and the tool produce, so that a
# change meant to keep every output bit for bit can show that it did: run it
# before and after, and compare the two outputs (they must be identical).
#
#   scripts/digests.sh [--build DIR] [--seeds N]
#
#   --build DIR  a build folder that holds bin/vxhost, modules/ and the
#                validator (default build/test, as scripts/test.sh makes it)
#   --seeds N    validator seeds 1 to N for each deliverable (default 12)
#
# It prints, sorted:
#   example <patch> <file> <sha256>  every file that rendering examples/<patch>
#                                    writes, and "<patch> stdout" for the
#                                    tool's printed lines (panel values, the
#                                    "wrote" lines with the folder left out)
#   validator <deliverable> <seed> <digest>
#                                    the validator's reference run (every output
#                                    sample and value of a seeded run)
# The files are rendered into a temporary folder, with the wave tables cached
# in a temporary system folder; nothing in the tree is written.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/test
seeds=12
usage() {
  echo "usage: scripts/digests.sh [--build DIR] [--seeds N]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --build) build=$2 ;;
    --seeds) [[ "$2" =~ ^[1-9][0-9]*$ ]] || usage; seeds=$2 ;;
    *) usage ;;
  esac
  shift 2
done

vxhost=$build/bin/vxhost
validator=$build/tests/validator/vx_validator
for program in "$vxhost" "$validator"; do
  [ -x "$program" ] || {
    echo "digests.sh: $program is missing: build $build first (scripts/test.sh makes build/test)" >&2
    exit 1
  }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vx-digests.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export VX_SYSTEM_DIR=$scratch/system
mkdir -p "$VX_SYSTEM_DIR"

{
  for patch in examples/*.json; do
    name=$(basename "$patch" .json)
    out=$scratch/renders/$name
    "$vxhost" render "$patch" --modules "$build/modules" -o "$out" 2>/dev/null |
      sed "s|$out/||" >"$scratch/$name.stdout"
    echo "example $name stdout $(sha256sum <"$scratch/$name.stdout" | cut -d' ' -f1)"
    for file in "$out"/*; do
      [ -e "$file" ] || continue  # a patch that records only panel values
      echo "example $name $(basename "$file") $(sha256sum <"$file" | cut -d' ' -f1)"
    done
  done

  for module in "$build"/modules/*.vx[mp]; do
    for seed in $(seq 1 "$seeds"); do
      # An older-interface deliverable the validator cannot drive says so
      # (exit 77); its line then says "skipped".
      digest=$("$validator" --module="$module" --seed="$seed" --digest 2>/dev/null |
        sed -n 's/^digest //p') || true
      echo "validator $(basename "$module") $seed ${digest:-skipped}"
    done &
  done
  wait
} | LC_ALL=C sort
