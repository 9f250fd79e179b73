#!/usr/bin/env bash
# Alternates the bare freeglut program and glsketch under Xvfb and prints the
# median ratio glsketch / bare of each figure, with its spread.
#
#   bench/x11_ratios.sh MEASURE ROUNDS GLSKETCH BARE [BARE_ARGUMENT...]
#
# MEASURE is x11_measure: it starts its own Xvfb, launches one program and
# prints one line of figures (see bench/x11_measure.cpp). Each round runs both
# programs; the order switches every round, so neither always runs first on a
# machine that is warming up or cooling down. A ratio is taken within a round,
# from two runs seconds apart, and never from absolute times alone.
#
# With GLSKETCH_BENCH_DATA set, the runs are also written there as JSON, with
# GLSKETCH_BENCH_MEASURED (a JSON object: commit, date, load) as "measured";
# bench/run.sh sets both, and bench/pictures.py draws from the file.
set -euo pipefail

[ $# -ge 4 ] || {
    sed -n '5p' "$0" | sed 's/^# *//' >&2
    exit 2
}
measure=$1 rounds=$2 glsketch=$3
shift 3
bare=("$@")
[ "$rounds" -ge 9 ] || {
    echo "x11_ratios: at least 9 rounds, so that the median means something" >&2
    exit 2
}

runs=$(mktemp)
trap 'rm -f "$runs"' EXIT

for ((round = 1; round <= rounds; ++round)); do
    if ((round % 2)); then order="bare glsketch"; else order="glsketch bare"; fi
    for name in $order; do
        if [ "$name" = glsketch ]; then
            figures=$("$measure" "$glsketch")
        else
            figures=$("$measure" "${bare[@]}")
        fi
        echo "$round $name $figures" >>"$runs"
    done
    echo "round $round of $rounds done" >&2
done

if [ -n "${GLSKETCH_BENCH_DATA:-}" ]; then
    awk -v measured="${GLSKETCH_BENCH_MEASURED:-null}" -v floor="${bare[*]##*/}" -v load="$(cut -d' ' -f1 /proc/loadavg)" '
    BEGIN {
        split("startup_ms rss_kib click_ms first_click_ms later_click_ms rss_after_kib", keys, " ")
        printf "{\n  \"measured\": %s,\n  \"load_after\": %s,\n  \"floor\": \"%s\",\n  \"runs\": [", measured, load, floor
    }
    {
        printf "%s\n    {\"round\": %d, \"program\": \"%s\"", (NR > 1 ? "," : ""), $1, $2
        for (f = 3; f <= NF; ++f) printf ", \"%s\": %s", keys[f - 2], $f
        printf "}"
    }
    END { printf "\n  ]\n}\n" }' "$runs" >"$GLSKETCH_BENCH_DATA"
fi

echo "glsketch: $glsketch"
echo "bare:     ${bare[*]}"
# Columns of $runs: round, program, then the figures in x11_measure's order.
awk '
# Sorts the blank-separated numbers of list into sorted[1..n]; returns n.
function sortNumbers(list, sorted,    n, i, j, v) {
    n = split(list, sorted, " ")
    for (i = 2; i <= n; ++i) {
        v = sorted[i] + 0
        for (j = i - 1; j >= 1 && sorted[j] + 0 > v; --j) sorted[j + 1] = sorted[j]
        sorted[j + 1] = v
    }
    return n
}
function median(list,    sorted, n) {
    n = sortNumbers(list, sorted)
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
}
function spread(list,    sorted, n) {
    n = sortNumbers(list, sorted)
    return sprintf("%.3f-%.3f", sorted[1], sorted[n])
}
{
    for (f = 3; f <= NF; ++f) value[$1, $2, f] = $f
    rounds[$1] = 1
    fields = NF
}
END {
    split("start-up to visible window (ms)|resident memory after start-up (KiB)|click to pixels, median (ms)|click to pixels, first click (ms)|click to pixels, 4th click on (ms)|resident memory after the clicks (KiB)", names, "|")
    printf "%-38s %12s %12s %10s %14s\n", "figure", "bare median", "glsketch med", "ratio med", "ratio min-max"
    for (f = 3; f <= fields; ++f) {
        ratios = bares = ours = ""
        for (r in rounds) {
            ratios = ratios " " value[r, "glsketch", f] / value[r, "bare", f]
            bares = bares " " value[r, "bare", f]
            ours = ours " " value[r, "glsketch", f]
        }
        printf "%-38s %12.2f %12.2f %10.3f %14s\n", names[f - 2], median(bares), median(ours),
               median(ratios), spread(ratios)
    }
    count = 0
    for (r in rounds) ++count
    printf "(%d rounds; ratio = glsketch / bare within a round)\n", count
}' "$runs"
