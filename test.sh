#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/ensure-packages.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEFIS_WERROR=ON
cmake --build build -j"$jobs"

# The firmware and host core once more under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DEFIS_WERROR=ON -DEFIS_SANITIZE=ON -DEFIS_GUI=OFF
cmake --build build-san -j"$jobs"

# GUI tests need a display; every test runs inside one virtual X server.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-san --output-on-failure -j"$jobs" -LE gui
