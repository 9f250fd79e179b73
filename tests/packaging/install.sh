#!/usr/bin/env bash
# `cmake --install` into an empty folder puts exactly glsketch's files there,
# the data files unchanged and the program executable.
#   install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$dest" >/dev/null

expected="./bin/glsketch
./share/applications/glsketch.desktop
./share/icons/hicolor/scalable/apps/glsketch.svg
./share/man/man1/glsketch.1"
actual=$(cd "$dest" && find . ! -type d | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

[ -x "$dest/bin/glsketch" ] || fail "bin/glsketch is not executable"
[ "$(head -c 4 "$dest/bin/glsketch" | od -An -c | tr -d ' ')" = '177ELF' ] ||
    fail "bin/glsketch is not a program"
cmp "$source/packaging/glsketch.desktop" "$dest/share/applications/glsketch.desktop"
cmp "$source/packaging/glsketch.svg" "$dest/share/icons/hicolor/scalable/apps/glsketch.svg"
cmp "$source/packaging/glsketch.1" "$dest/share/man/man1/glsketch.1"
