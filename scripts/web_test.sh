#!/usr/bin/env bash
# Builds glsketch's page (preset "web") and tests it in Debian's chromium and
# firefox-esr, driven by puppeteer-core from npm, and in WebKitGTK's
# MiniBrowser, driven through WebKitWebDriver by selenium-webdriver from npm,
# at the versions in tests/web/package-lock.json (tests/web/). One test plays the same scene on the
# desktop build, which it builds in build/ (preset "test"), and compares the
# pictures. Pictures of failures go to build-web/test-output/. First it packs
# the page's ZIP and checks the links of the documents in it.
#
# Its own script, not part of ./test.sh: emscripten takes about 870 MB of disk
# and the browsers more, which no one who runs the other tests needs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
prepare_web_tests
# The page's ZIP: every relative link of the documents in it leads to a file in it.
rm -f build-web/glsketch-*-web.zip
cpack --preset web >/dev/null
python3 tests/packaging/zip_links.py build-web/glsketch-*-web.zip >&2
configure_tree test
cmake --build --preset test --target glsketch glsketch_scene_player -j "$(nproc)" >&2
# One browser at a time: two on two cores would each take as long as both.
GLSKETCH_SCENE_PLAYER=$PWD/build/tests/e2e/glsketch_scene_player \
    node --test --test-concurrency=1 tests/web/
