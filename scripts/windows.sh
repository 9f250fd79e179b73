#!/usr/bin/env bash
# Builds glsketch for 64-bit Windows on this machine with mingw-w64 and tests
# it under Wine: the unit tests, the end-to-end suite driving glsketch.exe in a
# private Xvfb, and the ZIP package, which ends up in
# build-windows/glsketch/glsketch-<version>-win64.zip.
#
# freeglut is built once, as a static library, by scripts/freeglut.sh. The
# builds are the presets "windows" and "windows-e2e" in CMakePresets.json.
# Everything goes under build-windows/; delete it to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $TEST_PACKAGES $WINDOWS_PACKAGES

scripts/freeglut.sh

# glsketch.exe and its unit tests, which CTest runs through Wine; then the ZIP.
scripts/wine.sh  # creates the Wine prefix the first time
build_tree windows
cpack --preset windows >/dev/null
ctest --preset windows -j "$(nproc)"

# The end-to-end tests are Linux programs; built here, they drive glsketch.exe
# under Wine, and compare its pictures with the Linux build's.
build_tree windows-e2e
ctest --preset windows-e2e -j "$(nproc)"
