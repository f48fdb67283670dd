#!/usr/bin/env bash
# Installs the page's npm packages exactly as locked, when they are missing or stale.
set -euo pipefail
cd "$(dirname "$0")/../page"
stamp=node_modules/.velmoor-lock
if [ -f "$stamp" ] && cmp -s package-lock.json "$stamp"; then exit 0; fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
cp package-lock.json "$stamp"
