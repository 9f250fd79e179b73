#!/usr/bin/env bash
# The manual page renders without a single warning from man and groff.
#   manual_page.sh PAGE
set -euo pipefail
page=$1
fail() { echo "$page: $*" >&2; exit 1; }

command -v man >/dev/null || fail "needs man (scripts/packages.txt names its package)"
export LC_ALL=C.UTF-8 MANWIDTH=80
warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || fail "warnings: $warnings"
# An empty rendering would pass the check above too.
rendered=$(man -l "$page" 2>/dev/null)
grep -q '^NAME' <<<"$rendered" || fail "renders no NAME section"
