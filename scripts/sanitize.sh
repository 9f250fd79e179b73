#!/usr/bin/env bash
# Builds glsketch and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-san/, and runs the whole test suite
# there. Any finding, a leak included, fails the test it occurs in.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $TEST_PACKAGES
build_tree sanitize

# The options reach every process the tests start, glsketch included.
# Undefined behaviour already stops the program: it is built with
# -fno-sanitize-recover. Leaks that the system's GL, GLUT and X libraries
# keep until exit are suppressed by library name only.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --preset sanitize -j "$(nproc)"
