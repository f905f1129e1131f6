#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, when missing;
# given package names, those instead (other targets' extra tools).
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libsdl2-image-dev libx11-dev
          nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
          dpkg-dev appstream desktop-file-utils lintian man-db xvfb
          chromium python3)  # the browser tests: the page in Chromium, and a plain static server
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
