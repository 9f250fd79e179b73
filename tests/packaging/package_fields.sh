#!/usr/bin/env bash
# The package's control fields name it, its version, the maintainer it was
# configured with, its section, priority and description, and its Depends are
# exactly the packages that provide the shared libraries its program needs on
# this machine. The package is of this machine's architecture, or of
# DEB_HOST_ARCH's, as dpkg-architecture tells.
#   package_fields.sh OUT_DIR VERSION SUMMARY MAINTAINER
set -euo pipefail
version=$2
summary=$3
maintainer=$4
package=$1/glsketch_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
fail() { echo "$package: $*" >&2; exit 1; }
field() { dpkg-deb -f "$package" "$1"; }

[ "$(field Package)" = glsketch ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg-architecture -qDEB_HOST_ARCH)" ] ||
    fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
[ "$(field Maintainer)" = "$maintainer" ] ||
    fail "Maintainer is '$(field Maintainer)', not the configured '$maintainer'"
[[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer '$maintainer' is not 'name <address>'"
description=$(field Description)
[ "$(head -n 1 <<<"$description")" = "$summary" ] ||
    fail "Description's summary is '$(head -n 1 <<<"$description")'"
[ "$(wc -l <<<"$description")" -gt 1 ] || fail "Description has no long text"

# Work out what the program needs from the binary inside the package. A
# cross build's program is another architecture's: its own loader lists its
# libraries, as ldd has it do, under the emulator named in GLSKETCH_EMULATOR.
program=$1/files/usr/bin/glsketch
if [ -n "${GLSKETCH_EMULATOR:-}" ]; then
    resolved=$(LD_TRACE_LOADED_OBJECTS=1 "$GLSKETCH_EMULATOR" "$program")
else
    resolved=$(ldd "$program")
fi
providers=()
# readelf -d prints: 0x0000000000000001 (NEEDED)  Shared library: [libglut.so.3.12]
for soname in $(readelf -d "$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]$/\1/p'); do
    path=$(awk -v lib="$soname" '$1 == lib && $2 == "=>" { print $3 }' <<<"$resolved")
    [ -n "$path" ] || fail "cannot find $soname on this machine"
    # Debian's /lib is /usr/lib; dpkg knows each file under one of the two.
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null ||
        dpkg -S "${path#/usr}" 2>/dev/null) || fail "no package owns $path"
    providers+=("${owner%%:*}")
done
expected=$(printf '%s\n' "${providers[@]}" | LC_ALL=C sort -u)
# Depends: libc6 (>= 2.34), libglut3.12 (>= 3.4.0), ... -> the names alone
actual=$(field Depends | tr ',' '\n' | sed -E 's/^ *([^ (]+).*/\1/' | LC_ALL=C sort -u)
[ "$actual" = "$expected" ] || fail "Depends is '$(field Depends)'; the program needs:
$expected"
