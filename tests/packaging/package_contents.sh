#!/usr/bin/env bash
# The package holds exactly glsketch's files under /usr, owned by root, the
# program executable and the rest plain readable files.
#   package_contents.sh OUT_DIR VERSION
set -euo pipefail
package=$1/glsketch_$2_$(dpkg --print-architecture).deb
fail() { echo "$package: $*" >&2; exit 1; }

# dpkg-deb -c prints: mode owner/group size date time path
listing=$(dpkg-deb -c "$package")
actual=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$listing" | LC_ALL=C sort -k3)
expected="-rwxr-xr-x root/root ./usr/bin/glsketch
-rw-r--r-- root/root ./usr/share/applications/glsketch.desktop
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/glsketch.svg
-rw-r--r-- root/root ./usr/share/man/man1/glsketch.1"
[ "$actual" = "$expected" ] || fail "contents differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
