#!/usr/bin/env bash
# Signs one Windows file in place (Authenticode, SHA-256, osslsigncode) with the
# certificate VELMOOR_SIGN_CERT and its private key VELMOOR_SIGN_KEY (PEM or DER). The
# key's password, when it has one, is read from the file VELMOOR_SIGN_PASSWORD_FILE;
# VELMOOR_SIGN_TIMESTAMP_URL, when set, names an RFC 3161 time-stamping server.
# Run by the build for the program, and by makensis for the uninstaller and the installer.
# usage: sign_file.sh FILE
set -euo pipefail
file=${1:?usage: sign_file.sh FILE}
cert=${VELMOOR_SIGN_CERT:?VELMOOR_SIGN_CERT is not set}
key=${VELMOOR_SIGN_KEY:?VELMOOR_SIGN_KEY is not set}

args=(sign -certs "$cert" -key "$key" -h sha256 -n "Velmoor Overlay")
if [ -n "${VELMOOR_SIGN_PASSWORD_FILE:-}" ]; then
  args+=(-readpass "$VELMOOR_SIGN_PASSWORD_FILE")
fi
if [ -n "${VELMOOR_SIGN_TIMESTAMP_URL:-}" ]; then
  args+=(-ts "$VELMOOR_SIGN_TIMESTAMP_URL")
fi

# osslsigncode writes a new file: the signed one replaces the original only when complete.
signed=$file.signed
rm -f "$signed"
trap 'rm -f "$signed"' EXIT
if ! out=$(osslsigncode "${args[@]}" -in "$file" -out "$signed" 2>&1); then
  echo "error: signing $file failed: $out" >&2
  exit 1
fi
mv "$signed" "$file"
echo "signed $file"
