#!/usr/bin/env bash
# Builds freeglut for 64-bit Windows, as a static library, into
# build-windows/freeglut, where the Windows presets in CMakePresets.json find
# it; its licence notice is build-windows/freeglut-source/COPYING. Nothing is
# done when it is there already. Used by scripts/windows.sh and
# scripts/release.sh; needs the Debian package mingw-w64.
#
# Debian has no freeglut for Windows, so it is built from the sources of
# Debian's own package, fetched with `apt-get source`, which checks them
# against Debian's signed release files. GLSKETCH_FREEGLUT_SOURCE may name
# such an unpacked source tree instead, to be copied rather than fetched again.
set -euo pipefail
cd "$(dirname "$0")/.."

top=$PWD/build-windows
mkdir -p "$top"

freeglut_source=$top/freeglut-source
if [ ! -f "$freeglut_source/CMakeLists.txt" ]; then
    rm -rf "$freeglut_source"
    if [ -n "${GLSKETCH_FREEGLUT_SOURCE:-}" ]; then
        [ -f "$GLSKETCH_FREEGLUT_SOURCE/CMakeLists.txt" ] || {
            echo "GLSKETCH_FREEGLUT_SOURCE=$GLSKETCH_FREEGLUT_SOURCE holds no freeglut sources" >&2
            exit 1
        }
        cp -R "$GLSKETCH_FREEGLUT_SOURCE" "$freeglut_source"
    else
        # A private sources list and package lists leave the system's own
        # sources as they are.
        apt_dir=$top/apt
        rm -rf "$apt_dir"
        mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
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
        # As root, apt downloads as its unprivileged user _apt, into a folder
        # that it can write: one made for it in /tmp, which _apt can reach
        # wherever this clone sits.
        download=$apt_dir/source
        if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
            download=$(mktemp -d /tmp/glsketch-freeglut-source.XXXXXX)
            trap 'rm -rf "$download"' EXIT
            chown _apt "$download"
        else
            mkdir "$download"
        fi
        echo "Fetching freeglut's sources" >&2
        apt-get "${apt_options[@]}" update
        (cd "$download" && apt-get "${apt_options[@]}" source freeglut)
        mv "$download"/freeglut-*/ "$freeglut_source"
        rm -rf "$download" "$apt_dir"
    fi
fi

# It prints no warnings: under Wine it would warn that it cannot use DISPLAY
# as a Windows display name.
freeglut=$top/freeglut
if [ ! -f "$freeglut/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ]; then
    echo "Building freeglut for Windows" >&2
    cmake -S "$freeglut_source" -B "$top/freeglut-build" --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$freeglut" \
        -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
        -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_REPLACE_GLUT=ON \
        -DFREEGLUT_PRINT_WARNINGS=OFF >/dev/null
    cmake --build "$top/freeglut-build" -j "$(nproc)" >/dev/null
    cmake --install "$top/freeglut-build" >/dev/null
fi
