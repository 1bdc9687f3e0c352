#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages, when it is missing.
# Runs as root (or through sudo); does nothing when everything is there.
set -euo pipefail

packages=(cmake g++ make python3 libsqlite3-dev sqlite3 nlohmann-json3-dev libcli11-dev libgtest-dev
          libbenchmark-dev valgrind clang-14 libclang-rt-14-dev binutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" > /dev/null
fi
