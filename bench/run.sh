#!/usr/bin/env bash
# Installs what the benchmarks need, builds them into build-bench/ and runs
# them, printing a table and writing what it measured as data into
# bench/results/; `pictures` draws docs/performance/ from that data. See
# docs/performance.md for what each figure means.
#
#   bench/run.sh frame          time onDisplay: recording stand-in, then offscreen Mesa
#   bench/run.sh x11 [ROUNDS]   glsketch against bare_glut under Xvfb, ROUNDS of each (default 15)
#   bench/run.sh x11-lines [ROUNDS]   the same against bare_glut --lines, which draws lines too
#   bench/run.sh web [ROUNDS [BROWSER...]]   the page against its floors and the legacy page in Chromium, Firefox and WebKit (or the BROWSERs named), ROUNDS of each (default 9): load, worker, frame, input to pixels, memory; then Lighthouse's performance
#   bench/run.sh pictures       draws docs/performance/*.svg and docs/performance.md's tables from bench/results/
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

usage() {
    sed -n '7,11s/^# *//p' "$0" >&2
    exit 2
}

case ${1:-} in frame | x11 | x11-lines | web | pictures) ;; *) usage ;; esac
if [ "$1" = pictures ]; then
    need_packages $BENCH_PICTURES_PACKAGES
    exec /usr/bin/python3 bench/pictures.py bench/results docs/performance docs/performance.md
fi

# Where and when the figures were measured, kept beside them: the commit
# ("+changes" if the tree differed from it), the day, the machine's cores and
# its load as the run began (other work on the machine moves every time).
changes=$(git status --porcelain -- . ':!bench/results' ':!docs/performance')
commit=$(git rev-parse --short HEAD)${changes:+"+changes"}
day=$(date -u +%F) cores=$(nproc) load=$(cut -d' ' -f1 /proc/loadavg)
export GLSKETCH_BENCH_MEASURED
GLSKETCH_BENCH_MEASURED=$(printf '{"commit": "%s", "date": "%s", "cores": %d, "load_before": %s}' \
    "$commit" "$day" "$cores" "$load")
mkdir -p bench/results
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
    GLSKETCH_BENCH_DATA=bench/results/web.json \
        node bench/web_measure.mjs build-web/page build-web/floor build-web-legacy/page "${2:-9}" "${@:3}"
    exec env GLSKETCH_BENCH_DATA=bench/results/web.json node bench/web_lighthouse.mjs build-web/page
fi
need_packages $BENCH_PACKAGES
build_tree bench >/dev/null  # in build-bench/

case $1 in
frame)
    # Nine repetitions of each benchmark; the median and the spread are shown.
    # The file keeps every repetition, for the spread.
    for gl in recorder osmesa; do
        build-bench/bench/display_bench_$gl --benchmark_repetitions=9 \
            --benchmark_display_aggregates_only=true \
            --benchmark_out="bench/results/frame-$gl.json" --benchmark_out_format=json \
            --benchmark_context="commit=$commit,date=$day,cores=$cores,load_before=$load"
    done
    ;;
x11)
    GLSKETCH_BENCH_DATA=bench/results/x11.json \
        bench/x11_ratios.sh build-bench/bench/x11_measure "${2:-15}" build-bench/glsketch \
        build-bench/bench/bare_glut
    ;;
x11-lines)
    GLSKETCH_BENCH_DATA=bench/results/x11-lines.json \
        bench/x11_ratios.sh build-bench/bench/x11_measure "${2:-15}" build-bench/glsketch \
        build-bench/bench/bare_glut --lines
    ;;
esac
