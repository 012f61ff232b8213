#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
usage="usage: ./test.sh [--help]"
# The command line is checked before anything is installed or built. As with the tools, the first
# argument that begins with '-' decides.
for arg in "$@"; do
  case "$arg" in
    --help | -h)
      echo "$usage"
      echo "Installs the packages that are missing, builds in build/ (GCC) and build-san/ (clang with"
      echo "AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test of both under a"
      echo "virtual X server; the window's tests under Wayland start a headless weston of their own."
      echo "Then builds the serial component and its own tests in build-tsan/ (clang with"
      echo "ThreadSanitizer) and runs them; a race the sanitizer reports fails the run."
      echo "Takes no other argument."
      exit 0 ;;
    -*) break ;;
  esac
done
if [ $# -gt 0 ]; then
  echo "$usage" >&2
  exit 2
fi
cd "$(dirname "$0")"
# The main build is made exactly as ./run.sh makes it (packages, options, warnings as errors), so
# that running one after the other compiles nothing twice.
./run.sh --build-only
jobs=$(nproc)

# Builds in folder $1 with clang and the options that follow. A folder made for another compiler
# starts afresh: CMake would drop the options when the compiler changes.
clang_build() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*=.*clang++$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DEFIS_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@"
  cmake --build "$dir" -j"$jobs"
}
# Everything once more, built by clang under AddressSanitizer and UndefinedBehaviorSanitizer, so
# that the second compiler sees every line, the window's included.
clang_build build-san -DEFIS_SANITIZE=ON
# The serial component, the one part with threads of its own, and its own tests under
# ThreadSanitizer: its races between the owner's and the event thread show nowhere else.
clang_build build-tsan -DEFIS_TSAN=ON

# GUI tests need a display; every test runs inside one virtual X server, and those of the window
# under Wayland start a headless weston of their own.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j"$jobs"
# The window's tests too: its programs suppress the display libraries' own leaks by library name.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-san --output-on-failure -j"$jobs"
# The first race reported ends its test program as a failure; nothing of the component is
# suppressed.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs"
