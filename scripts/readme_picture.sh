#!/usr/bin/env bash
# Draws the README's picture, docs/glsketch.png, again: the real glsketch in a
# private Xvfb, driven by the end-to-end test that otherwise checks the
# committed picture (tests/e2e/readme_picture_e2e_test.cpp). Run it after a
# change to what the program draws, look at the picture and commit it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $TEST_PACKAGES
configure_tree test  # in build/
cmake --build --preset test --target glsketch_e2e_test -j "$(nproc)" >&2
GLSKETCH_WRITE_README_PICTURE=1 build/tests/e2e/glsketch_e2e_test \
    --gtest_filter='ReadmePicture.*' --gtest_brief=1
