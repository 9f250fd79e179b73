#!/usr/bin/env bash
# Installs what the benchmarks need, builds them into build-bench/ and runs
# them. See docs/performance.md for what each figure means.
#
#   bench/run.sh frame          time onDisplay: recording stand-in, then offscreen Mesa
#   bench/run.sh x11 [ROUNDS]   glsketch against bare_glut under Xvfb, ROUNDS of each (default 15)
#   bench/run.sh x11-lines [ROUNDS]   the same against bare_glut --lines, which draws lines too
#   bench/run.sh web [ROUNDS [BROWSER...]]   the page against its floors and the legacy page in Chromium, Firefox and WebKit (or the BROWSERs named), ROUNDS of each (default 9): load, worker, frame, input to pixels, memory
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

usage() {
    sed -n '5,8s/^# *//p' "$0" >&2
    exit 2
}

case ${1:-} in frame | x11 | x11-lines | web) ;; *) usage ;; esac
if [ "$1" = web ]; then
    # The web build's own tree, build-web/, and the browser tests' drivers.
    prepare_web_tests >/dev/null
    cmake --build --preset web --target glsketch_web_floor >/dev/null
    # The page as it was before web/gl11.js, on emscripten's legacy GL
    # emulation, in a tree of its own: build-web-legacy/.
    cmake --preset web -B build-web-legacy -DGLSKETCH_WEB_LEGACY_GL=ON >/dev/null
    cmake --build build-web-legacy -j "$(nproc)" >/dev/null
    rm -rf build-web-legacy/page
    cmake --install build-web-legacy --prefix build-web-legacy/page >/dev/null
    exec node bench/web_measure.mjs build-web/page build-web/floor build-web-legacy/page "${2:-9}" "${@:3}"
fi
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
