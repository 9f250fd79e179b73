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
        # sources as they are. As root, apt downloads as its unprivileged user
        # _apt, so they are kept in a folder made for it in /tmp, which _apt
        # can reach wherever this clone sits.
        apt_dir=$(mktemp -d /tmp/glsketch-freeglut-apt.XXXXXX)
        trap 'rm -rf "$apt_dir"' EXIT
        chmod 755 "$apt_dir"
        mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source"
        if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
            chown _apt "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source"
        fi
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
        echo "Fetching freeglut's sources" >&2
        apt-get "${apt_options[@]}" update
        (cd "$apt_dir/source" && apt-get "${apt_options[@]}" source freeglut)
        mv "$apt_dir"/source/freeglut-*/ "$freeglut_source"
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
