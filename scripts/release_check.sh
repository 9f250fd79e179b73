#!/usr/bin/env bash
# Checks that a release can be rebuilt bit for bit: makes the release of the
# committed HEAD twice with scripts/release.sh, from two clones at different
# paths, one after the other, under a different umask, time zone and locale,
# the second as the user nobody when this runs as root, and compares the two
# dist/ folders. Each artefact that differs is named, and diffoscope shows
# how, down to the member and the bytes. Fails on any difference.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $RELEASE_CHECK_PACKAGES

commit=$(git rev-parse --verify HEAD)
# As root, the second build runs as nobody, which gets copies of all it needs
# in a folder made for it: the clone this runs from may sit in a folder that
# no one else can enter (mktemp -d makes such, and root's home is one).
as_nobody=()
[ "$(id -u)" -ne 0 ] || as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
tmp=${TMPDIR:-/tmp}
if [ ${#as_nobody[@]} -gt 0 ] && ! "${as_nobody[@]}" test -x "$tmp"; then tmp=/tmp; fi
work=$(mktemp -d "$tmp/glsketch-release-check.XXXXXX")
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT

# freeglut's sources are fetched once, not by each build, and copied in.
source=${GLSKETCH_FREEGLUT_SOURCE:-$PWD/build-windows/freeglut-source}
if [ -z "${GLSKETCH_FREEGLUT_SOURCE:-}" ] && [ ! -f "$source/CMakeLists.txt" ]; then
    scripts/freeglut.sh
fi
cp -R "$source" "$work/freeglut-source"
export GLSKETCH_FREEGLUT_SOURCE=$work/freeglut-source

# release DIR UMASK TZ LC_ALL [COMMAND PREFIX...]: clones HEAD into DIR and
# makes the release there.
release() {
    local dir=$1 mask=$2 zone=$3 locale=$4
    shift 4
    mkdir -p "$(dirname "$dir")"
    (umask "$mask" && git clone -q --no-hardlinks "$PWD" "$dir" && git -C "$dir" checkout -q --detach "$commit")
    [ $# -eq 0 ] || chown -R nobody "$work/home" "$work/freeglut-source" "$dir"
    echo "release check: building in $dir (umask $mask, TZ=$zone, LC_ALL=$locale${1:+, as nobody})" >&2
    local start=$SECONDS
    (cd "$dir" && umask "$mask" &&
        "$@" env HOME="$work/home" TZ="$zone" LC_ALL="$locale" scripts/release.sh) >"$dir.log" 2>&1 || {
        cat "$dir.log" >&2
        echo "release check: the release in $dir failed" >&2
        exit 1
    }
    echo "release check: built in $((SECONDS - start)) s" >&2
}

mkdir -p "$work/home"
first=$work/a/glsketch
second=$work/second/a/longer/path/glsketch-again
release "$first" 022 UTC C
release "$second" 077 Pacific/Kiritimati C.UTF-8 "${as_nobody[@]}"

status=0
while read -r _ artefact; do
    if cmp -s "$first/dist/$artefact" "$second/dist/$artefact"; then continue; fi
    status=1
    echo "release check: $artefact differs between the two builds:" >&2
    if command -v diffoscope >/dev/null; then
        diffoscope --no-progress "$first/dist/$artefact" "$second/dist/$artefact" >&2 || true
    else
        cmp -l "$first/dist/$artefact" "$second/dist/$artefact" | head -n 20 >&2 || true
    fi
done <"$first/dist/SHA256SUMS"
cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" || status=1
if [ "$status" -ne 0 ]; then
    echo "release check: the two builds of $commit differ" >&2
    exit 1
fi
echo "release check: both builds of $commit gave the same bytes:" >&2
cat "$first/dist/SHA256SUMS"
