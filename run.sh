#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator in a working folder that holds a
# copy of the sample card. Extra arguments go to the simulator (for example --port /dev/ttyUSB0).
# With --build-only as the first argument it stops once the build is done: ./test.sh builds
# through here, so that the two configure build/ alike and neither rebuilds what the other built.
set -euo pipefail
# Its own usage comes before anything is installed or built; efis-sim's options are left to it.
for arg in "$@"; do
  case "$arg" in
    --help | -h)
      echo "usage: ./run.sh [--build-only | EFIS-SIM-ARGUMENTS...]"
      echo "Installs the packages that are missing (tools/ensure-packages.sh), builds in build/ and starts"
      echo "the simulator build/bin/efis-sim in the folder run/, which gets a copy of the sample card"
      echo "card/SDCARD/ on first start. Other arguments go to efis-sim, for example"
      echo "--developer-tools --port /dev/ttyUSB0 (see README.md); --build-only stops once the build is done."
      exit 0 ;;
  esac
done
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
