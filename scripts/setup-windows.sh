#!/usr/bin/env bash
# Fetches into the build tree what the Windows build needs and Debian does not package:
#  - the WebView2 SDK: the NuGet package pinned in packaging/windows/webview2-sdk.csproj,
#    restored with `dotnet restore` from the registries the machine configures;
#  - brotli's sources: Debian's source package of the libbrotli-dev that is installed,
#    so that the Windows program decodes with the same brotli as the Linux one.
# Idempotent. Without dotnet (or when a fetch fails) the Windows pieces are skipped
# with a note saying why; under CI=true that is an error instead.
# usage: setup-windows.sh [BUILD_DIR]   (default: build, relative to the current folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-build}")
ci=false
[ "${CI:-}" = true ] && ci=true

# Under CI a missing piece fails the set-up; elsewhere the Linux program still builds.
skip() {
  if $ci; then
    echo "error: $1 (CI=true: the Windows build and its tests must run)" >&2
    exit 1
  fi
  echo "note: $1: the Windows program and the tests that need it are skipped" >&2
}

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

restore_webview2() {
  local csproj=$root/packaging/windows/webview2-sdk.csproj version sdk work
  version=$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$csproj")
  sdk=$build/nuget/microsoft.web.webview2/$version
  [ -f "$sdk/build/native/include/WebView2.h" ] && return 0
  if ! command -v dotnet >/dev/null; then
    skip "dotnet (the .NET SDK) is not installed, so the WebView2 SDK (Microsoft.Web.WebView2 $version) cannot be restored"
    return 0
  fi
  # Restored from a copy, so that dotnet's obj/ folder lands in the build tree.
  work=$build/webview2-sdk
  mkdir -p "$work"
  cp "$csproj" "$work/"
  echo "restoring Microsoft.Web.WebView2 $version into $build/nuget"
  if ! DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
       dotnet restore "$work/webview2-sdk.csproj" --packages "$build/nuget" --verbosity quiet; then
    skip "dotnet restore of Microsoft.Web.WebView2 $version failed (see above)"
    return 0
  fi
  [ -f "$sdk/build/native/include/WebView2.h" ] ||
    skip "the restored Microsoft.Web.WebView2 $version has no build/native/include/WebView2.h"
}

# A deb-src entry for each Debian archive already configured, with the same addresses.
add_debian_sources() {
  local out=/etc/apt/sources.list.d/velmoor-deb-src.sources list=/etc/apt/sources.list.d/debian.sources
  if [ -f "$list" ]; then
    sed 's/^Types:.*/Types: deb-src/' "$list" | $SUDO tee "$out" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    out=/etc/apt/sources.list.d/velmoor-deb-src.list
    sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list | $SUDO tee "$out" >/dev/null
  fi
  [ -s "$out" ] || return 1
  echo "added $out"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# The source of the installed version when the archive still serves it, else the newest
# one it serves (a security update's sources are not always there).
fetch_brotli() {
  local installed version dest=$build/third_party/brotli-src tmp
  installed=$(dpkg-query -W -f='${source:Version}' libbrotli-dev 2>/dev/null) || {
    skip "libbrotli-dev is not installed (scripts/install-deps.sh installs it)"
    return 0
  }
  [ -f "$dest/.debian-version" ] && return 0
  if [ -z "$(apt-cache showsrc brotli 2>/dev/null)" ]; then
    add_debian_sources || { skip "no Debian archive to add a deb-src entry for"; return 0; }
  fi
  tmp=$(mktemp -d "$build/brotli-fetch.XXXXXX")
  for version in "$installed" $(apt-cache showsrc brotli | sed -n 's/^Version: //p' | sort -urV | grep -vxF "$installed"); do
    echo "fetching Debian's source package brotli $version"
    if (cd "$tmp" && apt-get source -qq --only-source "brotli=$version" >/dev/null); then
      [ "$version" = "$installed" ] ||
        echo "note: brotli $installed's sources are not served; the Windows build decodes with brotli $version" >&2
      rm -rf "$dest"
      mkdir -p "$(dirname "$dest")"
      mv "$tmp"/brotli-*/ "$dest"
      rm -rf "$tmp"
      echo "$version" >"$dest/.debian-version"
      return 0
    fi
  done
  rm -rf "$tmp"
  skip "apt-get source brotli failed for every version the archive lists (see above)"
}

mkdir -p "$build"
restore_webview2
fetch_brotli
