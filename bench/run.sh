#!/usr/bin/env bash
# Installs what the benchmarks need, builds them into build-bench/ and runs
# them. See docs/performance.md for what each figure means.
#
#   bench/run.sh frame          time onDisplay: recording stand-in, then offscreen Mesa
#   bench/run.sh x11 [ROUNDS]   glsketch against bare_glut under Xvfb, ROUNDS of each (default 15)
#   bench/run.sh x11-lines [ROUNDS]   the same against bare_glut --lines, which draws lines too
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

# The X measurement drives windows with the end-to-end tests' driver, so the
# test packages (Xvfb, Xlib, XTest among them) come too.
BENCH_PACKAGES="$TEST_PACKAGES libbenchmark-dev libosmesa6-dev pkg-config"

usage() {
    sed -n '5,7s/^# *//p' "$0" >&2
    exit 2
}

case ${1:-} in frame | x11 | x11-lines) ;; *) usage ;; esac
need_packages $BENCH_PACKAGES
build_tree bench >/dev/null  # in build-bench/

case $1 in
frame)
    # Nine repetitions of each benchmark; the median and the spread are shown.
    for gl in recorder osmesa; do
        build-bench/bench/display_bench_$gl --benchmark_repetitions=9 \
            --benchmark_report_aggregates_only=true
    done
    ;;
x11)
    bench/x11_ratios.sh build-bench/bench/x11_measure "${2:-15}" build-bench/glsketch \
        build-bench/bench/bare_glut
    ;;
x11-lines)
    bench/x11_ratios.sh build-bench/bench/x11_measure "${2:-15}" build-bench/glsketch \
        build-bench/bench/bare_glut --lines
    ;;
esac
