#!/usr/bin/env bash
# One whole end-to-end session of the real glsketch under valgrind's memcheck:
# the colour submenu, a kind, a click, keys, a resize, the blank entry,
# "Erase" and "Quit" (tests/e2e, test Quit.*). Any invalid read or write, or
# use of uninitialised memory, outside the system libraries that
# tests/valgrind/system.supp names makes glsketch end with status 99 and
# print the error, and the session fails on both.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $TEST_PACKAGES $MEMCHECK_PACKAGES
build_tree test >/dev/null  # in build/

# The harness splits the wrapper on blanks.
export GLSKETCH_E2E_WRAPPER="valgrind --tool=memcheck --quiet --error-exitcode=99 --leak-check=no --num-callers=40 --suppressions=$PWD/tests/valgrind/system.supp"
# Valgrind makes glsketch start and draw many times slower.
export GLSKETCH_E2E_TIMEOUT_SCALE=30
build/tests/e2e/glsketch_e2e_test --gtest_filter='Quit.*'
