#!/usr/bin/env bash
# Draws the README's picture of the page on a phone, docs/glsketch-phone.png,
# again: the page built and driven in Chromium as a phone by the test that
# otherwise checks the committed picture (tests/web/readme-picture.test.mjs).
# Run it after a change to the page or to what the program draws, look at the
# picture and commit it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $WEB_TEST_PACKAGES
command -v npm >/dev/null || need_packages npm
build_tree web >&2
rm -rf build-web/page
cmake --install build-web --prefix build-web/page >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >&2)
GLSKETCH_WRITE_README_PICTURE=1 node --test tests/web/readme-picture.test.mjs
echo "wrote docs/glsketch-phone.png" >&2
