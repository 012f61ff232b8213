#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator in a working folder that holds a
# copy of the sample card. Extra arguments go to the simulator (for example --port /dev/ttyUSB0).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/ensure-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
work=run
mkdir -p "$work"
if [ ! -d "$work/SDCARD" ]; then
  cp -r card/SDCARD "$work/"
fi
cd "$work"
exec ../build/bin/efis-sim "$@"
