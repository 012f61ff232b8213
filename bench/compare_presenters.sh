#!/usr/bin/env bash
# The simulator's panel against the one-point-a-pixel reference (point-presenter), side by side
# under one virtual X server: in each round the simulator runs its main loop on the main
# display's first page for SECONDS, then the reference shows the same page for as long, both in
# windows of the simulator's size. Prints each round, the medians and their ratio, and the
# power-on time without a key (the splash and the two notices are 5500 frames).
#
#   bench/compare_presenters.sh [SECONDS] [ROUNDS]      (defaults 5 and 3; after a build)
set -euo pipefail
usage="usage: bench/compare_presenters.sh [SECONDS] [ROUNDS]"
case "${1:-}" in
  --help | -h) echo "$usage"; exit 0 ;;
esac
seconds=${1:-5}
rounds=${2:-3}
# Whole numbers from 1: point-presenter takes 1 to 3600 seconds.
if [ $# -gt 2 ] || ! [[ $seconds =~ ^[1-9][0-9]{0,3}$ && $rounds =~ ^[1-9][0-9]{0,3}$ ]] || [ "$seconds" -gt 3600 ]; then
  echo "$usage" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
bin=${EFIS_BIN:-build/bin}
for program in efis-sim point-presenter; do
  if [ ! -x "$bin/$program" ]; then
    echo "bench/compare_presenters.sh: no $bin/$program (build first: ./run.sh --build-only)" >&2
    exit 1
  fi
done
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "bench/compare_presenters.sh: no display and no xvfb-run (tools/ensure-packages.sh installs it)" >&2
    exit 1
  fi
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
card=$(mktemp -d)
trap 'rm -rf "$card"' EXIT
mkdir "$card/SDCARD"

# The program's standard output; where it fails, its messages and exit status 1.
run() {
  local program=$1
  shift
  if ! "$bin/$program" "$@" 2>"$card/messages"; then
    echo "bench/compare_presenters.sh: $bin/$program failed:" >&2
    cat "$card/messages" >&2
    exit 1
  fi
}
rate() { sed -n "s/^$1: .*, \(.*\) frames\/s\$/\1/p"; }
# The figures have a decimal point; sort and awk read and print them so under every locale.
median() { LC_ALL=C sort -g | LC_ALL=C awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

sims=() refs=() pictures=()
for r in $(seq "$rounds"); do
  out=$(run efis-sim --card "$card" --measure-fps "$seconds")
  sim=$(rate "main loop" <<<"$out")
  pic=$(rate "power-on pictures" <<<"$out")
  ref=$(run point-presenter "$seconds" | rate "one point a pixel")
  echo "round $r: window $sim frames/s (power-on pictures $pic), one point a pixel $ref frames/s"
  sims+=("$sim") refs+=("$ref") pictures+=("$pic")
done
sim=$(printf '%s\n' "${sims[@]}" | median)
ref=$(printf '%s\n' "${refs[@]}" | median)
pic=$(printf '%s\n' "${pictures[@]}" | median)
LC_ALL=C awk -v s="$sim" -v r="$ref" -v p="$pic" 'BEGIN {
  printf "median: window %.1f frames/s, one point a pixel %.1f frames/s, %.1f times as many\n", s, r, s / r
  printf "power-on without a key: 5500 frames at %.1f frames/s, %.1f s\n", p, 5500 / p
}'
