#!/usr/bin/env bash
# The package's AppStream metadata passes appstreamcli's checks of an installed
# tree, which include finding the desktop entry its launchable names, and it
# describes the package's own program under the component ID.
#   package_metainfo.sh OUT_DIR VERSION APP_ID
set -euo pipefail
package=$1/glsketch_$2_$(dpkg-architecture -qDEB_HOST_ARCH).deb
id=$3
fail() { echo "$package: $*" >&2; exit 1; }

command -v appstreamcli >/dev/null || fail "needs appstreamcli (scripts/packages.txt names its package)"
tree=$1/files
metainfo=$tree/usr/share/metainfo/$id.metainfo.xml
[ -f "$metainfo" ] || fail "has no usr/share/metainfo/$id.metainfo.xml"

# Warnings and errors fail it; --pedantic also shows the remarks that do not.
report=$(appstreamcli validate-tree --no-net --pedantic "$tree" 2>&1) || fail "appstreamcli: $report"
echo "$report"

# One element per line, as the file is written.
element() { sed -nE "s|^ *<$1>(.*)</$1>\$|\\1|p" "$metainfo"; }
[ "$(element id)" = "$id" ] || fail "the component ID is '$(element id)', not $id"
launchable=$(sed -nE 's|^ *<launchable type="desktop-id">(.*)</launchable>$|\1|p' "$metainfo")
[ "$launchable" = "$id.desktop" ] || fail "the launchable is '$launchable', not $id.desktop"
binaries=$(element binary)
[ -n "$binaries" ] || fail "provides no binary"
for binary in $binaries; do
    [ -x "$tree/usr/bin/$binary" ] || fail "provides binary $binary, which it does not hold"
done
