#!/usr/bin/env bash
# Builds the Windows program (packaging/windows, mingw) from a configured Linux build:
# the executable with WebView2Loader.dll beside it, the test programs, the installer
# and the zip, into BUILD_DIR/windows. Needs what the set-up step fetched
# (scripts/setup-windows.sh BUILD_DIR) and the Linux targets asset_table and icon-gen.
# usage: build-windows.sh [BUILD_DIR] [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-build}")
jobs=${2:-2}
cmake --build "$build" --target asset_table icon-gen -j"$jobs"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root/packaging/windows" -B "$build/windows" "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOOR_LINUX_BUILD="$build" >/dev/null
cmake --build "$build/windows" -j"$jobs"
