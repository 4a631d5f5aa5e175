#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only those
# that are missing. Works as root or as a user with sudo.
set -euo pipefail
pkgs=(build-essential cmake pkg-config git
      qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
      libpcre2-dev libuchardet-dev libgtest-dev libbenchmark-dev
      libzip-dev libicu-dev libxml2-utils qt6-svg-dev libpoppler-qt6-dev libpoppler-private-dev
      fonts-wqy-microhei fontconfig
      xvfb
      dpkg-dev file appstream desktop-file-utils lintian mailcap)
pkgs+=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
