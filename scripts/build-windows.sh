#!/usr/bin/env bash
# Builds the Windows program (packaging/windows, mingw) from a configured Linux build:
# the executable with WebView2Loader.dll beside it, the test programs, the installer
# and the zip, into BUILD_DIR/windows. Needs what the set-up step fetched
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
cmake -S "$root/packaging/windows" -B "$build/windows" "${launcher[@]}" "${signing[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOOR_LINUX_BUILD="$build" >/dev/null
cmake --build "$build/windows" -j"$jobs"
