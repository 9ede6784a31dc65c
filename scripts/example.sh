#!/bin/bash
# Build pelmox, make an example case and run it on 4 processes.
# Usage: scripts/example.sh [CASE_DIR]   (default: ./example)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case_dir=$(realpath -m "${1:-$root/example}")
bash "$root/scripts/build.sh" >/dev/null

rm -rf "$case_dir"
"$root/build/tests/makecase" "$case_dir" --ntime 1 >/dev/null
cd "$case_dir/run"
echo "== running pelmox on 4 processes in $case_dir/run"
"$root/scripts/mpirun.sh" 4 "$root/build/simulation/pelmox" 2>stderr.txt | tee stdout.txt
echo "== outputs in $case_dir/run:"
ls -l pminus.bin pzero.bin tminus.bin tzero.bin pbound.dat \
      esymmn.dat esymms.dat pelmoxn.px pelmoxs.px stdout.txt stderr.txt
echo "== section events (north, south):"
head -n 3 pelmoxn.px pelmoxs.px
