#!/usr/bin/env bash
# Runs one test program of the Windows build under wine, in the build's wine prefix, on
# a private virtual display (wine makes no window without one); its exit status is the
# test's.
# usage: run_program.sh WINDOWS_BUILD PROGRAM [ARGS...]
set -euo pipefail
build=$(realpath "$1") program=$2
shift 2
if [ -z "${VELMOOR_ON_XVFB:-}" ]; then
  VELMOOR_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$build" "$program" "$@"
fi
export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# Started first and detached from our output, or the runner waits for the server's pipes.
wineserver -p >/dev/null 2>&1 </dev/null || true  # one may be up already
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine "$build/$program" "$@"
