#!/usr/bin/env bash
# lintian, Debian's own package checker, finds no error and no warning in the
# package. Its informational and pedantic remarks are shown too, so that new
# ones are seen in the test's output.
#   package_lintian.sh OUT_DIR VERSION
set -euo pipefail
package=$1/glsketch_$2_$(dpkg-architecture -qDEB_HOST_ARCH).deb
fail() { echo "$package: $*" >&2; exit 1; }

command -v lintian >/dev/null || fail "needs lintian (scripts/packages.txt names its package)"
# lintian warns when it runs as root (as CI does) unless told that is meant.
allow_root=()
[ "$(id -u)" -ne 0 ] || allow_root=(--allow-root)
# lintian leaves a cache of its ELF readings (mldbm-elf-*) in its TMPDIR:
# give it one of its own, removed however the check ends.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
report=$(TMPDIR=$scratch lintian "${allow_root[@]}" --fail-on error,warning --display-info --pedantic \
    "$package" 2>&1) || status=$?
[ -z "$report" ] || echo "$report"
# Exit status 0: no error or warning, and lintian itself ran to the end.
[ "$status" -eq 0 ] || fail "lintian found errors or warnings, or failed (exit status $status)"
