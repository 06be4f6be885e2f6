#!/usr/bin/env bash
# Installs what building, running and testing the program needs (Debian 12).
set -euo pipefail
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  g++ cmake ninja-build pkg-config \
  qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins libgl-dev qt6-translations-l10n \
  libssl-dev libpq-dev libsqlite3-dev librapidcheck-dev fonts-wqy-zenhei \
  postgresql sqlite3 iproute2 procps tzdata \
  clang libclang-rt-14-dev >/dev/null
