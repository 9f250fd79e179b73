#!/usr/bin/env bash
# Builds glsketch for 64-bit Windows on this machine with mingw-w64 and tests
# it under Wine: the unit tests, the end-to-end suite driving glsketch.exe in a
# private Xvfb, and the ZIP package, which ends up in
# build-windows/glsketch/glsketch-<version>-win64.zip.
#
# Debian has no freeglut for Windows, so freeglut is built from the sources of
# Debian's own package, once, as a static library. Everything goes under
# build-windows/; delete it to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $TEST_PACKAGES $WINDOWS_PACKAGES

top=$PWD/build-windows
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
mkdir -p "$top"

# freeglut's sources, fetched and checked by apt against Debian's signed
# release files. A private sources list and package lists leave the system's
# own sources as they are.
freeglut_source=$top/freeglut-source
if [ ! -f "$freeglut_source/CMakeLists.txt" ]; then
    apt_dir=$top/apt
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source"
    # The source package comes from the mirror the system already uses for
    # its release's main component.
    . /etc/os-release
    mirror=$(apt-get indextargets --no-release-info --format '$(REPO_URI)' \
        "Release: $VERSION_CODENAME" "Component: main" | head -n 1)
    if [ -z "$mirror" ]; then
        echo "No apt source for $VERSION_CODENAME main, from which to fetch freeglut's sources" >&2
        exit 1
    fi
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "$mirror $VERSION_CODENAME main" >"$apt_dir/sources.list"
    apt_options=(-qq -o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o Dir::Etc::SourceParts=/nonexistent -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache")
    # apt downloads as its unprivileged user _apt where it can write.
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$apt_dir/source"; fi
    echo "Fetching freeglut's sources" >&2
    apt-get "${apt_options[@]}" update
    (cd "$apt_dir/source" && apt-get "${apt_options[@]}" source freeglut)
    mv "$apt_dir"/source/freeglut-*/ "$freeglut_source"
    rm -rf "$apt_dir"
fi

# freeglut for Windows, static. It prints no warnings: under Wine it would warn
# that it cannot use DISPLAY as a Windows display name.
freeglut=$top/freeglut
if [ ! -f "$freeglut/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ]; then
    echo "Building freeglut for Windows" >&2
    cmake -S "$freeglut_source" -B "$top/freeglut-build" --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$freeglut" \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
        -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_REPLACE_GLUT=ON \
        -DFREEGLUT_PRINT_WARNINGS=OFF >/dev/null
    cmake --build "$top/freeglut-build" -j "$(nproc)" >/dev/null
    cmake --install "$top/freeglut-build" >/dev/null
fi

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
