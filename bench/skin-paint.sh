#!/bin/sh
# The skinned windows' whole paints against memcpy, in rounds: each round
# runs the paint benchmark with its repetitions interleaved at random (so a
# change of the machine's load falls on the paints and their copies alike),
# and, given a second build's benchmark, that one right after. At the end:
# the median ratio of each paint over all rounds, per build, with the range.
# Every paint is measured cache-hot and cache-cold (see bench/README.md);
# the goal is checked against the cold figures.
#
#   bench/skin-paint.sh [ROUNDS] [OTHER_BENCH_BINARY]
#
# ROUNDS defaults to 9. The benchmark of this tree is
# build/release/bench/orvessa_bench_skin_paint (BENCH overrides it).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-9}
other=${2:-}
bench=${BENCH:-$here/build/release/bench/orvessa_bench_skin_paint}
[ -x "$bench" ] || { echo "no benchmark at $bench: build the target orvessa_bench_skin_paint" >&2; exit 1; }
[ -z "$other" ] || [ -x "$other" ] || { echo "no benchmark at $other" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() { # label binary
    load=$(cut -d' ' -f1 /proc/loadavg)
    "$2" --benchmark_filter="${FILTER:-.}" --benchmark_color=false --benchmark_enable_random_interleaving=true \
        --benchmark_repetitions=9 --benchmark_min_time=0.1 \
        --benchmark_report_aggregates_only=true 2>/dev/null |
        sed -e 's/\x1b\[[0-9;]*m//g' -n -e 's/^\(.*\): \([0-9.]*\) x the copy.*/\1|\2/p' |
        while IFS='|' read -r paint ratio; do
            printf '%s|%s|%s|%s\n' "$1" "$paint" "$ratio" "$load" | tee -a "$out"
        done
}

i=1
while [ "$i" -le "$rounds" ]; do
    run this "$bench"
    [ -z "$other" ] || run other "$other"
    i=$((i + 1))
done

echo
echo "median over $rounds rounds (min - max), load average at the rounds' starts:"
sort -t'|' -k1,1 -k2,2 -k3,3n "$out" | awk -F'|' '
    function flush() {
        if (n) printf "  %-5s %-88s %.2fx (%.2f - %.2f), load %s - %s\n", key1, key2, v[int((n + 1) / 2)], v[1], v[n], lmin, lmax
    }
    { k = $1 "|" $2
      if (k != prev) { flush(); n = 0; prev = k; key1 = $1; key2 = $2; lmin = $4; lmax = $4 }
      v[++n] = $3; if ($4 < lmin) lmin = $4; if ($4 > lmax) lmax = $4 }
    END { flush() }'
