#!/usr/bin/env bash
# Installs the Debian packages given as arguments when any is missing: with
# apt-get when running as root, otherwise by printing the exact command.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Install them first with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
