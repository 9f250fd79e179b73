#!/usr/bin/env bash
# One session of glsketch under valgrind's memcheck, on a private Xvfb
# server, driven with xdotool as a person would: left clicks, keys, a choice
# of kind, of colour and "Erase" from the menu, and "Quit". Fails on any
# invalid read or write, or use of uninitialised memory, outside the system's
# GL, GLUT and X libraries (tests/valgrind/system.supp names those).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
need_packages $BUILD_PACKAGES $MEMCHECK_PACKAGES
build_tree build >/dev/null

work=$(mktemp -d)
xvfb_pid=
glsketch_pid=
cleanup() {
    [ -z "$glsketch_pid" ] || kill "$glsketch_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "memcheck session: $*" >&2
    local log
    for log in "$work/xvfb.log" "$work/memcheck.log"; do
        [ ! -s "$log" ] || cat "$log" >&2
    done
    exit 1
}

# Polls until the command succeeds; valgrind makes every step slow, so the
# bound is generous.
wait_for() {
    local what=$1 deadline=$((SECONDS + 300))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "gave up waiting for $what"
        [ -z "$glsketch_pid" ] || kill -0 "$glsketch_pid" 2>/dev/null ||
            fail "glsketch ended while waiting for $what"
        sleep 0.2
    done
}

# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for "the X server" grep -qx '[0-9][0-9]*' "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
wait_for "the X server to answer" xdotool getdisplaygeometry

valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=40 \
    --suppressions=tests/valgrind/system.supp --log-file="$work/memcheck.log" \
    build/glsketch &
glsketch_pid=$!

visible_menus() { xdotool search --onlyvisible --name '^freeglut menu$' 2>/dev/null || true; }
menu_count_is() { [ "$(visible_menus | grep -c .)" -eq "$1" ]; }

wait_for "the window" xdotool search --onlyvisible --name '^OpenGL Sample  -- Quenlow$'
window=$(xdotool search --onlyvisible --name '^OpenGL Sample  -- Quenlow$' | head -n1)

click_at() {  # window x, y, button
    xdotool mousemove --window "$window" "$1" "$2" click "$3"
}

# Moves onto entry k of the n in the given menu window and chooses it.
choose() {
    local menu=$1 k=$2 n=$3 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    local x=$((X + WIDTH / 2)) y=$((Y + (2 * k + 1) * HEIGHT / (2 * n)))
    xdotool mousemove "$x" $((y - 2)) mousemove "$x" "$y"
    [ "$#" -gt 3 ] || xdotool click 1
}

# Opens the main menu at window point (x, y); every event sent before it has
# been handled once the menu shows.
open_menu() {
    click_at "$1" "$2" 3
    wait_for "the menu" menu_count_is 1
    main_menu=$(visible_menus)
}

# The main menu's nine entries: Color, Line, Triangle, Square, Pentagon,
# Circle, Erase, the blank one, Quit.
click_at 200 150 1
click_at 0 0 1
click_at 639 479 1
xdotool key I key i key I key 0
open_menu 300 200
choose "$main_menu" 5 9  # Circle
wait_for "the menu to close" menu_count_is 0
click_at 320 240 1
xdotool key i key i

open_menu 300 200
choose "$main_menu" 0 9 hover  # Color opens the colour submenu
wait_for "the colour submenu" menu_count_is 2
submenu=$(visible_menus | grep -vx "$main_menu")
choose "$submenu" 2 4  # Blue
wait_for "the menus to close" menu_count_is 0
click_at 100 100 1
click_at 500 400 1

open_menu 300 200
choose "$main_menu" 6 9  # Erase
wait_for "the menu to close" menu_count_is 0
click_at 50 50 1

open_menu 300 200
choose "$main_menu" 8 9  # Quit
deadline=$((SECONDS + 300))
while kill -0 "$glsketch_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "glsketch did not end after Quit"
    sleep 0.2
done
status=0
wait "$glsketch_pid" || status=$?
glsketch_pid=
[ "$status" -ne 99 ] || fail "memcheck found errors"
[ "$status" -eq 0 ] || fail "glsketch ended with status $status"
grep -q 'ERROR SUMMARY: 0 errors' "$work/memcheck.log" || fail "memcheck found errors"
echo "memcheck session: no errors" >&2
