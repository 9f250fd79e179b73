#!/usr/bin/env bash
# Builds glsketch and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages $TEST_PACKAGES
build_tree build
ctest --test-dir build --output-on-failure -j "$(nproc)"
