#!/usr/bin/env bash
# Runs every command that a README.md of the checkout shows, as a user would
# type it from the checkout's root after scripts/run-example.sh, and fails
# when one of them does not exit with status 0.
#
#   readme_commands_test.sh <checkout> <build folder>
#
# What counts as a command: a line of a README indented by four spaces or
# more (a code line) whose first word, after any NAME=value assignments, is a
# program path (a word holding a '/', such as build/default/bin/vxhost or
# scripts/setup.sh) or one of the programs named in kPrograms (vxhost among
# them, so that a README calling it bare, as if it were on the PATH, fails).
# A line ending in '\' is joined with the next. Skipped:
# - a line holding a <placeholder> (a synopsis, such as "play <file.wav>");
# - scripts/run-example.sh, scripts/test.sh and scripts/setup.sh without
#   --check: they install and build (CI runs them itself); the test checks
#   only that each is there and executable.
# - a benchmark (build/default/bench/...) when the build folder has none
#   (configured with -DVX_BUILD_BENCH=OFF, as the sanitizer build is).
#
# The commands run in the order of their README, each in its own bash, from a
# temporary root that holds a copy of examples/ (so renders land there, not in
# the checkout), build/default as a link to the given build folder (built from
# the same tree) and scripts as a link to the checkout's scripts; the
# commands of one README share the root, so a file made by one is there for
# the next. VX_SYSTEM_DIR is a folder of the temporary root.
set -u

checkout=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

kPrograms=" vxhost cp mv rm mkdir cd sox play cmake ctest "
kBuilding="scripts/run-example.sh scripts/test.sh scripts/setup.sh"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

for script in $kBuilding; do
    [[ -f "$checkout/$script" && -x "$checkout/$script" ]] ||
        fail "$script is not an executable file"
done

# Prints the commands of one README, one per line, joined and filtered as said
# above.
commands_of() {
    local line joined="" word
    while IFS= read -r line || [[ -n "$line" ]]; do
        if [[ -n "$joined" ]]; then
            joined+=" ${line#"${line%%[![:space:]]*}"}"
        elif [[ "$line" == "    "* ]]; then
            joined="${line#"${line%%[![:space:]]*}"}"
        else
            continue
        fi
        if [[ "$joined" == *\\ ]]; then
            joined="${joined%\\}"
            continue
        fi
        local command="$joined"
        joined=""
        [[ "$command" =~ \<[A-Za-z][^\<\>]*\> ]] && continue
        read -r -a words <<<"$command"
        local i=0
        while ((i < ${#words[@]})) && [[ "${words[i]}" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
            i=$((i + 1))
        done
        ((i < ${#words[@]})) || continue
        word="${words[i]}"
        [[ "$word" == */* || "$kPrograms" == *" $word "* ]] || continue
        case "$word" in
        scripts/run-example.sh | scripts/test.sh) continue ;;
        scripts/setup.sh) [[ " ${words[*]} " == *" --check "* ]] || continue ;;
        build/default/bench/*) [[ -d "$build/bench" ]] || continue ;;
        esac
        echo "$command"
    done
}

readmes=$(cd "$checkout" &&
    find . \( -path ./.git -o -path './build' -o -path './build-*' -o -name renders \) -prune \
        -o -name README.md -print | sort)
[[ -n "$readmes" ]] || fail "no README.md found under $checkout"

ran=0
for readme in $readmes; do
    root=$(mktemp -d)
    cp -r "$checkout/examples" "$root/examples"
    rm -rf "$root/examples/renders"
    mkdir -p "$root/build" "$root/system"
    ln -s "$build" "$root/build/default"
    ln -s "$checkout/scripts" "$root/scripts"
    while IFS= read -r command; do
        echo "${readme#./}: $command"
        ran=$((ran + 1))
        (cd "$root" && VX_SYSTEM_DIR="$root/system" bash -c "$command" </dev/null) ||
            fail "${readme#./}: exit status $?: $command"
    done < <(commands_of <"$checkout/$readme")
    rm -rf "$root"
done

echo "readme commands: $ran run, $failures failed"
((failures == 0))
