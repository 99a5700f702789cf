#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, run and test; does nothing when all
# are present. Runs apt-get as root (through sudo when not root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  g++ cmake make pkg-config libgtest-dev libgmock-dev
  qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-odbc libqt6sql6-psql
  zlib1g-dev libsodium-dev libxlsxwriter-dev libturbojpeg0-dev libjpeg62-turbo-dev
  libsqlite3-dev mdbtools-dev unixodbc-dev
  xvfb xauth openbox libxcb1-dev
  "$@"
)
need=()
for p in "${PKGS[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" = "ii " ] || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0
echo "installing: ${need[*]}"
SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
