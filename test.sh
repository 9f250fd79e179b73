#!/usr/bin/env bash
# Builds glsketch and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages $TEST_PACKAGES
build_tree test  # in build/
ctest --preset test -j "$(nproc)"
