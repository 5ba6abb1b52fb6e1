#!/bin/sh
# Every deliverable in the module folder exports its host entry points and
# nothing else: getModuleProperties and makeModule (current interface), or
# main alone (older interface).
set -eu
dir=$1
found=0
status=0
for f in "$dir"/*.vxm "$dir"/*.vxp; do
  [ -e "$f" ] || continue
  found=$((found + 1))
  symbols=$(nm -D --defined-only "$f" | awk '{print $3}' | sort | tr '\n' ' ')
  case "$symbols" in
    "getModuleProperties makeModule "|"main ") ;;
    *) echo "$f exports: $symbols"; status=1 ;;
  esac
done
[ "$found" -gt 0 ] || { echo "no deliverable in $dir"; exit 1; }
echo "$found deliverables export exactly their entry points"
exit $status
