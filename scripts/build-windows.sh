#!/usr/bin/env bash
# Builds the Windows program from a configured Linux build: the root CMakeLists.txt
# configured with cmake/mingw-toolchain.cmake into BUILD_DIR/windows gives the executable
# with WebView2Loader.dll beside it (program/), the test programs (test-programs/), the
# installer and the zip (dist/). Needs what the set-up step fetched
# (scripts/setup-windows.sh BUILD_DIR) and the Linux targets asset_table and icon-gen.
# Signs the program, the uninstaller and the installer when VELMOOR_SIGN_CERT and
# VELMOOR_SIGN_KEY are set (and VELMOOR_SIGN_PASSWORD_FILE, VELMOOR_SIGN_TIMESTAMP_URL
# when needed: packaging/windows/signing.cmake); says it did not sign otherwise.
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
# The signing files as absolute paths; unset, the build is not signed.
signing=()
for name in VELMOOR_SIGN_CERT VELMOOR_SIGN_KEY VELMOOR_SIGN_PASSWORD_FILE; do
  value=${!name:-}
  [ -z "$value" ] || value=$(realpath -e "$value")
  signing+=("-D$name=$value")
done
signing+=("-DVELMOOR_SIGN_TIMESTAMP_URL=${VELMOOR_SIGN_TIMESTAMP_URL:-}")
# A folder configured from another source folder is configured afresh (its wine
# prefixes and outputs stay).
cache=$build/windows/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$cache"; then
  rm -rf "$cache" "$build/windows/CMakeFiles"
fi
cmake -S "$root" -B "$build/windows" "${launcher[@]}" "${signing[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOOR_LINUX_BUILD="$build" >/dev/null
cmake --build "$build/windows" -j"$jobs"
