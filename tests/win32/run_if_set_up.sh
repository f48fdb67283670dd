#!/usr/bin/env bash
# Runs a Windows test when the set-up step (scripts/setup-windows.sh) fetched what it needs.
# Otherwise says what is missing and why, and exits 77 (CTest's "skipped"); under CI=true
# the Windows tests must run, so that fails instead.
# usage: run_if_set_up.sh NEEDED_FILE WHAT TOOL -- COMMAND...
#   TOOL: the command the set-up step fetches it with (its absence is the usual reason)
set -euo pipefail
needed=$1 what=$2 tool=$3
shift 4
if [ ! -e "$needed" ]; then
  if command -v "$tool" >/dev/null; then
    why="the set-up step has not fetched it yet: run make deps (scripts/setup-windows.sh BUILD_DIR)"
  else
    why="$tool is not installed, so the set-up step (scripts/setup-windows.sh) cannot fetch it"
  fi
  if [ "${CI:-}" = true ]; then
    echo "error: $what not found at $needed: $why; CI=true: the Windows tests must run" >&2
    exit 1
  fi
  echo "SKIPPED: $what not found at $needed: $why"
  exit 77
fi
exec "$@"
