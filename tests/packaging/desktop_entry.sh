#!/usr/bin/env bash
# The desktop entry passes the freedesktop validator without a remark, starts
# glsketch by name under its own icon and files it under Graphics.
#   desktop_entry.sh DESKTOP_FILE
set -euo pipefail
entry=$1
fail() { echo "$entry: $*" >&2; exit 1; }

command -v desktop-file-validate >/dev/null ||
    fail "needs desktop-file-validate (scripts/packages.txt names its package)"
remarks=$(desktop-file-validate "$entry" 2>&1) || fail "rejected: $remarks"
[ -z "$remarks" ] || fail "remarks: $remarks"

for line in Type=Application Name=glsketch Exec=glsketch Icon=glsketch Terminal=false; do
    grep -qx -- "$line" "$entry" || fail "has no line $line"
done
grep -qE '^Categories=(.*;)?Graphics;' "$entry" || fail "is not in the Graphics category"
grep -qE '^Comment=.+' "$entry" || fail "has no comment"
