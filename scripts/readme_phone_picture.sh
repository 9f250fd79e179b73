#!/usr/bin/env bash
# Draws the README's picture of the page on a phone, docs/glsketch-phone.png,
# again: the page built and driven in Chromium as a phone by the test that
# otherwise checks the committed picture (tests/web/readme-picture.test.mjs).
# Run it after a change to the page or to what the program draws, look at the
# picture and commit it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
prepare_web_tests
GLSKETCH_WRITE_README_PICTURE=1 node --test tests/web/readme-picture.test.mjs
echo "wrote docs/glsketch-phone.png" >&2
