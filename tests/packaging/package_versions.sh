#!/usr/bin/env bash
# The package's version, the AppStream release, the manual page's header and
# the newest changelog entry all name the project's version, and the last
# three the same day.
#   package_versions.sh OUT_DIR VERSION APP_ID
set -euo pipefail
version=$2
package=$1/glsketch_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
id=$3
fail() { echo "$package: $*" >&2; exit 1; }

tree=$1/files

[ "$(dpkg-deb -f "$package" Version)" = "$version" ] ||
    fail "the package's version is '$(dpkg-deb -f "$package" Version)', not $version"

# <release version="1.0.0" date="2026-12-15"/>, the newest first
release=$(grep -m 1 -E '<release ' "$tree/usr/share/metainfo/$id.metainfo.xml")
release_version=$(sed -nE 's/.* version="([^"]*)".*/\1/p' <<<"$release")
release_date=$(sed -nE 's/.* date="([^"]*)".*/\1/p' <<<"$release")
[ "$release_version" = "$version" ] ||
    fail "the AppStream release is '$release_version', not $version"

# .TH GLSKETCH 1 2026-12-15 "glsketch 1.0.0" "User Commands"
header=$(zcat "$tree/usr/share/man/man1/glsketch.1.gz" | grep -m 1 '^\.TH ')
[[ "$header" == ".TH GLSKETCH 1 $release_date \"glsketch $version\" "* ]] ||
    fail "the manual page's header '$header' does not name $version of $release_date"

changelog=$(mktemp)
trap 'rm -f "$changelog"' EXIT
zcat "$tree/usr/share/doc/glsketch/changelog.gz" >"$changelog"
entry_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
entry_date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
[ "$entry_version" = "$version" ] ||
    fail "the changelog's newest entry is for '$entry_version', not $version"
[ "$entry_date" = "$release_date" ] ||
    fail "the changelog's newest entry is of $entry_date, the AppStream release of $release_date"
