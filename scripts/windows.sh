#!/usr/bin/env bash
# Builds glsketch for 64-bit Windows on this machine with mingw-w64 and tests
# it under Wine: the unit tests, the end-to-end suite driving glsketch.exe in a
# private Xvfb, and the ZIP package, which ends up in
# build-windows/glsketch/glsketch-<version>-win64.zip.
#
# freeglut is built once, as a static library, by scripts/freeglut.sh.
# Everything goes under build-windows/; delete it to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $TEST_PACKAGES $WINDOWS_PACKAGES

top=$PWD/build-windows
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
mkdir -p "$top"

scripts/freeglut.sh
freeglut=$top/freeglut
freeglut_source=$top/freeglut-source

# glsketch.exe and its unit tests, which CTest runs through Wine; then the ZIP.
scripts/wine.sh  # creates the Wine prefix the first time
build_tree "$top/glsketch" --toolchain "$toolchain" \
    -DFreeGLUT_DIR="$freeglut/lib/cmake/FreeGLUT" \
    -DGLSKETCH_FREEGLUT_LICENSE="$freeglut_source/COPYING" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine.sh"
(cd "$top/glsketch" && cpack -G ZIP >/dev/null)
ctest --test-dir "$top/glsketch" --output-on-failure -j "$(nproc)"

# The end-to-end tests are Linux programs; built here, they drive glsketch.exe
# under Wine, and compare its pictures with the Linux build's.
[ -f "$top/e2e/CMakeCache.txt" ] ||
    cmake -S . -B "$top/e2e" -DGLSKETCH_WINDOWS_BUILD="$top/glsketch" >/dev/null
cmake --build "$top/e2e" -j "$(nproc)" --target glsketch_e2e_test glsketch_windows_e2e_test
ctest --test-dir "$top/e2e" --output-on-failure -j "$(nproc)" -L windows
