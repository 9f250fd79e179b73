#!/usr/bin/env bash
# The package holds exactly glsketch's files under /usr, owned by root, the
# program executable and stripped, the rest plain readable files, and a list
# of checksums that matches every file.
#   package_contents.sh OUT_DIR VERSION APP_ID
set -euo pipefail
package=$1/glsketch_$2_$(dpkg-architecture -qDEB_HOST_ARCH).deb
id=$3
fail() { echo "$package: $*" >&2; exit 1; }

# dpkg-deb -c prints: mode owner/group size date time path
listing=$(dpkg-deb -c "$package")
actual=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$listing" | LC_ALL=C sort -k3)
expected="-rwxr-xr-x root/root ./usr/bin/glsketch
-rw-r--r-- root/root ./usr/share/applications/$id.desktop
-rw-r--r-- root/root ./usr/share/doc/glsketch/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/glsketch/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/glsketch.svg
-rw-r--r-- root/root ./usr/share/man/man1/glsketch.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/$id.metainfo.xml"
[ "$actual" = "$expected" ] || fail "contents differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

files=$1/files
md5sums=$1/control/md5sums

# md5sums names each file once, by its path without the leading slash.
[ -f "$md5sums" ] || fail "has no md5sums"
listed=$(awk '{ print "./" $2 }' "$md5sums" | LC_ALL=C sort)
[ "$listed" = "$(awk '{ print $3 }' <<<"$expected")" ] ||
    fail "md5sums does not list exactly the package's files: $listed"
(cd "$files" && md5sum --quiet -c) <"$md5sums" || fail "md5sums does not match the files"

# Stripped as Debian strips: no symbol table, no debugging information and
# no compiler version notes.
# readelf -SW prints:   [12] .text   PROGBITS ...
sections=$(readelf -SW "$files/usr/bin/glsketch" | sed -nE 's/^ *\[ *[0-9]+\] ([^ ]+).*/\1/p')
for unwanted in .symtab .debug_info .comment .note; do
    if grep -qx -- "$unwanted" <<<"$sections"; then fail "usr/bin/glsketch has a $unwanted section"; fi
done
