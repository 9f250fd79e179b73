#!/usr/bin/env bash
# Runs a Windows program under Wine, in glsketch's own Wine prefix:
#
#   scripts/wine.sh PROGRAM.exe [ARGUMENT...]
#   scripts/wine.sh                  only makes sure the prefix exists
#
# The prefix is GLSKETCH_WINEPREFIX, by default build-windows/wine in this
# project. It is created at first use and reused, as the tests run many
# programs; creating it takes a while and ~700 MB. Its windows are not
# "managed": with no window manager, Wine would wait in vain for one at every
# menu close. Wine's own diagnostics are off, so what the program prints is
# all there is on its standard output and error.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${GLSKETCH_WINEPREFIX:-$project/build-windows/wine}
export WINEDEBUG=-all
# Wine's server keeps its socket and lock in a folder it makes under TMPDIR
# and never removes: beside the prefix, they go with the build, not into /tmp.
export TMPDIR=$WINEPREFIX.tmp
mkdir -p "$TMPDIR"
ready=$WINEPREFIX/glsketch-prefix-ready

if [ ! -e "$ready" ]; then
    # Tests run in parallel: the first creates the prefix, the others wait for it.
    (
        flock 9
        if [ ! -e "$ready" ]; then
            {
                # No window of its making belongs on whatever display is set.
                env -u DISPLAY wineboot --init
                env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
                wineserver --wait
            } >"$WINEPREFIX.log" 2>&1 || {
                echo "Creating the Wine prefix $WINEPREFIX failed; see $WINEPREFIX.log" >&2
                exit 1
            }
            touch "$ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi
[ $# -eq 0 ] || exec wine "$@"
