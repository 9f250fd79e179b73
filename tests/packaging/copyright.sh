#!/usr/bin/env bash
# The Debian copyright file is in the machine-readable format and gives the
# licence in LICENSE word for word, to the same holder.
#   copyright.sh COPYRIGHT_FILE LICENSE_FILE
set -euo pipefail
copyright=$1
license=$2
fail() { echo "$copyright: $*" >&2; exit 1; }

[ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "does not start with the machine-readable format's Format line"
grep -qx 'Files: \*' "$copyright" || fail "has no paragraph for all files"
grep -qx 'License: Expat' "$copyright" || fail "names no Expat (MIT) licence"

holder=$(sed -nE 's/^Copyright \(c\) (.*)$/\1/p' "$license")
[ -n "$holder" ] || fail "$license has no Copyright line"
grep -qxF "Copyright: $holder" "$copyright" || fail "does not name '$holder'"

# The stand-alone License paragraph: indented, blank lines written as " .".
text=$(awk '/^License: Expat$/ { n++ } n == 2 && !/^License:/' "$copyright" |
    sed -E 's/^ //; s/^\.$//')
expected=$(sed -n '/^Permission/,$p' "$license")
[ "$text" = "$expected" ] || fail "licence text differs from $license:
$(diff <(echo "$expected") <(echo "$text") || true)"
