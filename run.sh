#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator in a working folder that holds a
# copy of the sample card. Extra arguments go to the simulator (for example --port /dev/ttyUSB0).
# With --build-only as the first argument it stops once the build is done: ./test.sh builds
# through here, so that the two configure build/ alike and neither rebuilds what the other built.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/ensure-packages.sh
# Warnings are errors, as the tests and CI want them: the code builds without any.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEFIS_WERROR=ON
cmake --build build -j"$(nproc)"
if [ "${1-}" = --build-only ]; then
  exit 0
fi
work=run
mkdir -p "$work"
if [ ! -d "$work/SDCARD" ]; then
  cp -r card/SDCARD "$work/"
fi
cd "$work"
exec ../build/bin/efis-sim "$@"
