#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the project
# (the 32-bit toolchain, the build tools and the i386 builds of the
# libraries), then checks that every program and library the configure step
# looks for is really there. Idempotent: it installs only missing packages.
#
#   scripts/setup.sh           install what is missing, then check
#   scripts/setup.sh --check   check only (installs nothing)
#
# To add a requirement, add one row to the table below: the Debian package
# and what the build takes from it. Kinds of check:
#   program NAME    NAME runs from PATH
#   link32 LANG     a 32-bit program in LANG (c or c++) compiles and links
#   pkgconfig NAME  pkg-config finds NAME among the i386 libraries
#   cmake NAME      CMake's find_package(NAME) finds NAMEConfig.cmake
#                   (or name-config.cmake) in the i386 or shared folders
#   file GLOB       a file matching GLOB exists
set -euo pipefail

requirements=(
  # package                check      what
  "g++-multilib            program    g++"
  "g++-multilib            link32     c"
  "g++-multilib            link32     c++"
  "binutils                program    nm"
  "cmake                   program    cmake"
  "cmake                   program    ctest"
  "ninja-build             program    ninja"
  "pkg-config              program    pkg-config"
  "libsndfile1-dev:i386    pkgconfig  sndfile"
  "nlohmann-json3-dev      cmake      nlohmann_json"
  "libcli11-dev            cmake      CLI11"
  "libgtest-dev:i386       cmake      GTest"
  "libbenchmark-dev:i386   cmake      benchmark"
  "midicsv                 program    midicsv"
  "abcmidi                 program    abc2midi"
  "sox                     program    sox"
  "clang                   program    clang++"
  "valgrind                program    valgrind"
  "libclang-rt-14-dev      file       /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-i386.a"
)

check_only=0
case "${1:-}" in
  --check) check_only=1 ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--check]" >&2; exit 2 ;;
esac

# The i386 libraries' .pc files sit in the multiarch folder (as in
# cmake/i386.cmake).
i386_pkgconfig=/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig

# Exit status 0 when the requirement "kind what" is met.
requirement_met() {
  local kind=$1 what=$2
  case "$kind" in
    program) command -v "$what" >/dev/null 2>&1 ;;
    link32)
      local dir lang=$what compiler=gcc
      [ "$lang" = "c++" ] && compiler=g++
      command -v "$compiler" >/dev/null 2>&1 || return 1
      dir=$(mktemp -d)
      printf 'int main(void) { return 0; }\n' >"$dir/t"
      if "$compiler" -m32 -x "$lang" "$dir/t" -o "$dir/t.out" >/dev/null 2>&1; then
        rm -rf "$dir"
      else
        rm -rf "$dir"; return 1
      fi ;;
    pkgconfig)
      command -v pkg-config >/dev/null 2>&1 &&
        PKG_CONFIG_PATH=$i386_pkgconfig pkg-config --exists "$what" ;;
    cmake)
      local lower dir
      lower=$(printf '%s' "$what" | tr '[:upper:]' '[:lower:]')
      for dir in /usr/lib/i386-linux-gnu/cmake /usr/share/cmake /usr/lib/cmake; do
        compgen -G "$dir/$what*/${what}Config.cmake" >/dev/null && return 0
        compgen -G "$dir/$what*/${lower}-config.cmake" >/dev/null && return 0
      done
      return 1 ;;
    file) compgen -G "$what" >/dev/null ;;
    *) echo "setup: unknown kind of check '$kind' in the table" >&2; return 1 ;;
  esac
}

# The rows whose requirement is not met, as "package (kind what)".
unmet_requirements() {
  local row package kind what
  for row in "${requirements[@]}"; do
    read -r package kind what <<<"$row"
    requirement_met "$kind" "$what" || echo "$package ($kind $what)"
  done
}

if [ "$check_only" = 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

  need_update=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
    need_update=1
  fi

  missing=()
  for row in "${requirements[@]}"; do
    read -r package _ <<<"$row"
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      case " ${missing[*]-} " in *" $package "*) ;; *) missing+=("$package") ;; esac
    fi
  done

  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  elif [ "$need_update" = 1 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
  fi
fi

mapfile -t unmet < <(unmet_requirements)
if [ ${#unmet[@]} -gt 0 ]; then
  line=$(printf '%s, ' "${unmet[@]}")
  echo "setup: missing after install: ${line%, } (see the table in scripts/setup.sh)" >&2
  exit 1
fi
echo "setup: all requirements are present"
