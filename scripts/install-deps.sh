#!/usr/bin/env bash
# Installs Debian packages that are missing: the ones named, or by default what the build
# and the tests need. Packages of the i386 architecture (name:i386) add that architecture
# first. Runs as root (or through sudo); does nothing when everything is there.
#   bash scripts/install-deps.sh [PACKAGE ...]
set -euo pipefail

packages=("$@")
if [ "${#packages[@]}" -eq 0 ]; then
  packages=(cmake g++ make python3 bc libsqlite3-dev sqlite3 libpq-dev postgresql nlohmann-json3-dev libcli11-dev
            libgtest-dev libbenchmark-dev valgrind clang-14 libclang-rt-14-dev clang-format binutils pkgconf gcc-multilib
            chromium fonts-dejavu-core libxlsxwriter-dev python3-openpyxl)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ "${#missing[@]}" -gt 0 ] || exit 0

echo "installing: ${missing[*]}"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo_cmd dpkg --add-architecture i386
fi
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" > /dev/null
