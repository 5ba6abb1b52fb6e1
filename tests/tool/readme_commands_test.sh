#!/usr/bin/env bash
# Runs every command that a README.md of the checkout shows, as a user would
# type it from the checkout's root after the script that makes the build it
# names, and fails when one of them does not exit with status 0.
#
#   readme_commands_test.sh <checkout> <build folder>
#
# What counts as a command: a line of a README indented by four spaces or
# more (a code line) whose first word, after any NAME=value assignments, is a
# program path (a word holding a '/', such as build/default/bin/vxhost or
# scripts/setup.sh) or one of the programs named in kPrograms (vxhost among
# them, so that a README calling it bare, as if it were on the PATH, fails).
# A line ending in '\' is joined with the next. A command fails when it
# exits with a status other than 0, or says "No tests were found" (ctest
# then exits with 0). Not run:
# - a line holding a <placeholder>: a synopsis (such as "play <file.wav>"),
#   not a command; where it stands for a program to run, the README shows
#   a command that runs it too;
# - scripts/run-example.sh, scripts/test.sh, scripts/bench-table.sh and
#   scripts/setup.sh without --check: they install and build for minutes
#   (CI runs the first two itself, and this test is one of test.sh's); the
#   test checks only that each is there and executable.
# Every other command is run; none is left out because the build lacks what
# it needs.
#
# The commands run in the order of their README, each in its own bash, from a
# temporary root laid out as the checkout is after the scripts have run:
# - examples/ is a copy (so renders land there, not in the checkout); every
#   other entry of the checkout is a link to it;
# - build/default is what scripts/run-example.sh builds there and no more:
#   the tool (bin/) and the deliverables (modules/) of the given build, so
#   that a README pointing at anything else in build/default fails;
# - build/test, the developer build of scripts/test.sh, which holds the
#   tests, the benchmarks and the fuzz targets, is the given build whole
#   (built from the same tree, with benchmarks and fuzz targets).
# The commands of one README share the root, so a file made by one is there
# for the next. VX_SYSTEM_DIR is a folder of the temporary root.
set -u

checkout=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)

kPrograms=" vxhost cp mv rm mkdir cd sox play cmake ctest valgrind "
kBuilding="scripts/run-example.sh scripts/test.sh scripts/bench-table.sh scripts/setup.sh"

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
        scripts/run-example.sh | scripts/test.sh | scripts/bench-table.sh) continue ;;
        scripts/setup.sh) [[ " ${words[*]} " == *" --check "* ]] || continue ;;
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
    for entry in "$checkout"/*; do
        case "${entry##*/}" in
        build | build-* | examples) ;;
        *) ln -s "$entry" "$root/${entry##*/}" ;;
        esac
    done
    cp -r "$checkout/examples" "$root/examples"
    rm -rf "$root/examples/renders"
    mkdir -p "$root/build/default" "$root/system"
    ln -s "$build/bin" "$root/build/default/bin"
    ln -s "$build/modules" "$root/build/default/modules"
    ln -s "$build" "$root/build/test"
    while IFS= read -r command; do
        echo "${readme#./}: $command"
        ran=$((ran + 1))
        # ctest exits with 0 when it finds no test at all (run outside a
        # build folder, say): that counts as a failure here.
        output=$(cd "$root" && VX_SYSTEM_DIR="$root/system" bash -c "$command" </dev/null 2>&1)
        status=$?
        [[ -n "$output" ]] && echo "$output"
        if ((status != 0)); then
            fail "${readme#./}: exit status $status: $command"
        elif [[ "$output" == *"No tests were found"* ]]; then
            fail "${readme#./}: ctest found no tests: $command"
        fi
    done < <(commands_of <"$checkout/$readme")
    rm -rf "$root"
done

echo "readme commands: $ran run, $failures failed"
((failures == 0))
