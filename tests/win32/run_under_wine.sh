#!/usr/bin/env bash
# Cross-builds the Windows tests with the mingw toolchain and runs one of them under
# wine, in a wine prefix of its own inside the build directory.
# usage: run_under_wine.sh SOURCE_ROOT BUILD_DIR TEST_NAME [JSON_INCLUDE_DIR [-DNAME=VALUE...]]
set -euo pipefail
root=$1 build=$2 name=$3 json_include=${4:-/usr/include}
shift $(($# < 4 ? $# : 4))  # what remains configures the project

cmake -S "$root/tests/win32" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOOR_JSON_INCLUDE="$json_include" "$@" >/dev/null
cmake --build "$build" --target "$name" -j2

export WINEPREFIX="$build/wineprefix"
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"  # no Mono or Gecko install prompts
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY  # the tests open no windows
mkdir -p "$WINEPREFIX"  # the server needs the directory; wine fills it on first start
# Started first and detached from our output: a server that inherits the pipes of
# the test runner keeps them open and the runner waits forever.
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine "$build/$name.exe"
