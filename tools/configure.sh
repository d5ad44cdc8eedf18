#!/usr/bin/env bash
# Configures a build folder with the given CMake options unless it already is, with the same
# options, since the package list last changed: configuring took seconds on every call. A
# changed CMakeLists.txt needs nothing here: the build notices it and configures itself again.
# The folders are Ninja's: a built tree's no-op build takes Ninja half a second where Make's
# walk of every target took seconds (and many more on a busy machine).
# Usage: tools/configure.sh BUILD OPTION...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
shift
stamp="$build/.configured-with"
if [ -f "$build/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$stamp" -nt "$root/tools/setup.sh" ] &&
  [ "$(cat "$stamp")" = "$(printf '%s\n' -GNinja "$@")" ]; then
  exit 0
fi
rm -f "$stamp"
# A folder made by another generator cannot be configured for Ninja: its cache and CMake's own
# files go, the built objects are rebuilt.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -G Ninja -S "$root" -B "$build" "$@" >/dev/null
printf '%s\n' -GNinja "$@" >"$stamp"
