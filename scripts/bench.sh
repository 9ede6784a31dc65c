#!/bin/bash
# Benchmark: seconds per time unit (6000 steps) on 2, 4 and 8 processes.
# Usage: scripts/bench.sh [REPEATS]   (default 5)
# Prints, per process count, the median, min and max of the program's own
# "time spent in simulation loop" line over REPEATS runs of one time unit,
# the steps per second and the speed-up over the next smaller count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
repeats=${1:-5}
bash "$root/scripts/build.sh" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/build/tests/makecase" "$work" --ntime 1 >/dev/null
cp -r "$work/run" "$work/pristine"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
printf '%6s %10s %10s %10s %12s %9s\n' procs "median s" "min s" "max s" "steps/s" speed-up
previous=""
for n in 2 4 8; do
    times=()
    for ((k = 0; k < repeats; ++k)); do
        rm -rf "$work/run" && cp -r "$work/pristine" "$work/run"
        t=$(cd "$work/run" && "$root/scripts/mpirun.sh" "$n" "$root/build/simulation/pelmox" 2>/dev/null |
            awk '/time spent in simulation loop:/ {print $NF}')
        times+=("$t")
    done
    read -r median min max < <(printf '%s\n' "${times[@]}" | sort -g |
        awk '{v[NR]=$1} END {m = (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; print m, v[1], v[NR]}')
    speedup="-"
    [ -n "$previous" ] && speedup=$(awk -v a="$previous" -v b="$median" 'BEGIN {printf "%.2f", a/b}')
    printf '%6d %10.3f %10.3f %10.3f %12.0f %9s\n' "$n" "$median" "$min" "$max" \
        "$(awk -v m="$median" 'BEGIN {print 6000/m}')" "$speedup"
    previous=$median
done
