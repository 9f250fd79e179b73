#!/usr/bin/env bash
# Makes a release of the committed tree in dist/:
#
#   glsketch-<version>.tar.gz             the sources, as committed
#   glsketch_<version>_<arch>.deb         the Debian package, for this machine
#   glsketch_<version>_<port>.deb         and for each ARM port (arm64, armhf)
#   glsketch-<version>-win64.zip          the Windows program
#   glsketch-<version>-web.zip            the web page
#   SHA256SUMS                            the checksums of them all
#
# The package and the ZIPs are built from the unpacked tarball, not from this
# work tree, which proves the tarball complete. The same commit gives the same
# bytes, wherever, whenever and by whomever it is built: the one date in a
# release is that of the newest entry in packaging/changelog, and
# scripts/release_check.sh checks the rest. The version is project(VERSION)
# in CMakeLists.txt.
#
# freeglut for Windows is built from Debian's sources, fetched with apt (see
# scripts/freeglut.sh), or taken from build-windows/freeglut-source when
# scripts/windows.sh has fetched them already, or from GLSKETCH_FREEGLUT_SOURCE.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $RELEASE_PACKAGES
ports=$(arm_architectures)
for port in $ports; do
    need_port "$port"
done

if ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
    echo "release: $PWD is no git clone with a commit; a release is made from one" >&2
    exit 1
fi
# A release is a commit: what is not committed would be in no tarball.
changes=$(git status --porcelain --untracked-files=no)
if [ -n "$changes" ]; then
    echo "release: refusing to run, the work tree has uncommitted changes to tracked files:" >&2
    echo "$changes" >&2
    echo "Commit or stash them first." >&2
    exit 1
fi

if [ -z "${GLSKETCH_FREEGLUT_SOURCE:-}" ] && [ -f build-windows/freeglut-source/CMakeLists.txt ]; then
    export GLSKETCH_FREEGLUT_SOURCE=$PWD/build-windows/freeglut-source
fi

# CPack gives the package's folders, and the members of the .deb itself, the
# permissions that the umask leaves.
umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/glsketch-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$SECONDS

# The committed tree, without git's own files.
mkdir "$work/tree"
git archive --format=tar HEAD | tar -x -C "$work/tree"
rm -f "$work/tree/.gitignore"
version=$(sed -nE 's/^project\(glsketch VERSION ([0-9.]+).*/\1/p' "$work/tree/CMakeLists.txt")
[ -n "$version" ] || { echo "release: no project(glsketch VERSION ...) in CMakeLists.txt" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$work/tree/packaging/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
name=glsketch-$version
mv "$work/tree" "$work/$name"

rm -rf dist
mkdir dist
dist=$PWD/dist

# The tarball: members in the order of their names, owned by root, dated
# SOURCE_DATE_EPOCH, with the permissions git records; gzip without a name or date.
echo "release: $name.tar.gz" >&2
tar -C "$work" --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$SOURCE_DATE_EPOCH" --mode=u=rwX,go=rX -cf - "$name" | gzip -9n >"$dist/$name.tar.gz"

# Everything else from the unpacked tarball.
mkdir "$work/unpacked"
tar -xzf "$dist/$name.tar.gz" -C "$work/unpacked"
source=$work/unpacked/$name

echo "release: the Debian package" >&2
(cd "$source" && cmake --workflow --preset release) >"$work/deb.log" 2>&1 || {
    cat "$work/deb.log" >&2
    echo "release: building the Debian package failed" >&2
    exit 1
}
deb=glsketch_${version}_$(dpkg --print-architecture).deb
cp "$source/build-release/$deb" "$dist/"

# Each ARM port's package: its preset (scripts/arm64.sh tests the same
# build), made as the release preset makes this machine's.
port_debs=()
for port in $ports; do
    echo "release: the $port package" >&2
    tree=build-release-$port
    (cd "$source" && cmake --preset "$port" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF -DGLSKETCH_REPRODUCIBLE=ON && cmake --build "$tree" &&
        cpack --config "$tree/CPackConfig.cmake" -B "$tree") >"$work/$port.log" 2>&1 || {
        cat "$work/$port.log" >&2
        echo "release: building the $port package failed" >&2
        exit 1
    }
    port_debs+=("glsketch_${version}_$port.deb")
    cp "$source/$tree/${port_debs[-1]}" "$dist/"
done

echo "release: the Windows ZIP" >&2
(cd "$source" && scripts/freeglut.sh && cmake --workflow --preset release-windows) \
    >"$work/zip.log" 2>&1 || {
    cat "$work/zip.log" >&2
    echo "release: building the Windows ZIP failed" >&2
    exit 1
}
zip=$name-win64.zip
cp "$source/build-windows/release/$zip" "$dist/"

echo "release: the web ZIP" >&2
(cd "$source" && cmake --workflow --preset release-web) >"$work/web.log" 2>&1 || {
    cat "$work/web.log" >&2
    echo "release: building the web ZIP failed" >&2
    exit 1
}
web=$name-web.zip
cp "$source/build-web-release/$web" "$dist/"

# A person who unpacks a ZIP has it alone: its documents link only within it.
python3 "$source/tests/packaging/zip_links.py" "$dist/$zip" "$dist/$web" >&2 || {
    echo "release: a document in a ZIP links to what the ZIP does not hold" >&2
    exit 1
}

(cd "$dist" && sha256sum "$name.tar.gz" "$deb" "${port_debs[@]}" "$zip" "$web" >SHA256SUMS)
echo "release: $name in dist/, made in $((SECONDS - started)) s:" >&2
cat "$dist/SHA256SUMS"
