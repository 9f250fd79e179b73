#!/usr/bin/env bash
# Builds glsketch if needed and starts it. Arguments go to the toolkit
# (for example -display :1).
#
# The program has a build tree of its own, build-run/ (preset "run" in
# CMakePresets.json), without the tests: it needs none of their packages,
# builds in a few seconds, and never touches build/, which belongs to
# ./test.sh and the checks.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages $BUILD_PACKAGES
build_tree run >&2  # progress on stderr; glsketch itself prints nothing
if [ -z "${DISPLAY:-}" ] && ! printf '%s\n' "$@" | grep -qx -- '-display'; then
    echo "glsketch needs an X display: start it from a desktop session, or under xvfb-run." >&2
    exit 1
fi
exec build-run/glsketch "$@"
