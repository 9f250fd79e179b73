#!/usr/bin/env bash
# `cmake --install` into an empty folder puts exactly glsketch's files there,
# the data files as the build made them and the program executable.
#   install.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=$1
source=$2
id=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$dest" >/dev/null

expected="./bin/glsketch
./share/applications/$id.desktop
./share/doc/glsketch/changelog.gz
./share/doc/glsketch/copyright
./share/icons/hicolor/scalable/apps/glsketch.svg
./share/man/man1/glsketch.1.gz
./share/metainfo/$id.metainfo.xml"
actual=$(cd "$dest" && find . ! -type d | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

[ -x "$dest/bin/glsketch" ] || fail "bin/glsketch is not executable"
[ "$(head -c 4 "$dest/bin/glsketch" | od -An -c | tr -d ' ')" = '177ELF' ] ||
    fail "bin/glsketch is not a program"
cmp "$source/packaging/$id.desktop" "$dest/share/applications/$id.desktop"
cmp "$source/packaging/glsketch.svg" "$dest/share/icons/hicolor/scalable/apps/glsketch.svg"
cmp "$build/packaging/$id.metainfo.xml" "$dest/share/metainfo/$id.metainfo.xml"
cmp "$source/packaging/copyright" "$dest/share/doc/glsketch/copyright"
cmp "$build/packaging/glsketch.1" <(zcat "$dest/share/man/man1/glsketch.1.gz")
cmp "$source/packaging/changelog" <(zcat "$dest/share/doc/glsketch/changelog.gz")
