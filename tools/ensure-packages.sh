#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail
usage="usage: tools/ensure-packages.sh [--help]"
packages=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev
  libjpeg-dev libpng-dev libfreetype-dev fonts-b612 fonts-dejavu-core
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev   # the sanitizer build and the fuzzer
  xvfb xauth
  weston qt6-wayland   # the window's tests under a Wayland compositor of their own
  locales   # the sources the tests build their Turkish locales from (localedef)
  acl strace   # the tests give files an ACL (setfacl) and watch a program's syncs and renames
)
# The command line is checked before anything is looked up or installed. As with the other
# tools, the first argument that begins with '-' decides.
for arg in "$@"; do
  case "$arg" in
    --help | -h)
      echo "$usage"
      echo "Installs the Debian packages the project needs that are not installed yet, with"
      echo "apt-get (through sudo unless run as root). Takes no other argument. The packages:"
      echo "  ${packages[*]}"
      exit 0 ;;
    -*) break ;;
  esac
done
if [ $# -gt 0 ]; then
  echo "$usage" >&2
  exit 2
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
