#!/usr/bin/env python3
"""Moves mutter's pointer and presses its buttons and keys, as a person's mouse
and keyboard do, through GNOME's RemoteDesktop D-Bus API.

It reads commands from standard input, one a line, and sends each to mutter
before it reads the next:
  move X Y          the pointer to a point of the screen, in pixels
  button CODE 1|0   press or release a button (evdev codes: 272 left, 273 right)
  key CODE 1|0      press or release a key (evdev codes: 23 is "i")
It prints "ready" once the session has started, and ends at the end of its
input or when mutter goes away.

mutter ends a remote desktop session when the client that made it leaves the
bus, so one process holds it for the whole test. Run it as mutter's user,
with DBUS_SESSION_BUS_ADDRESS set to mutter's session bus.
"""
import sys
import time

try:
    from gi.repository import Gio, GLib
except ImportError as missing:
    sys.exit(f"mutter_remote_desktop: {missing}; install the Debian package python3-gi")

SERVICE = "org.gnome.Mutter.RemoteDesktop"
# mutter owns its name a little after it starts.
WAIT_FOR_SERVICE_S = 60
# Without a screen cast stream there is no absolute motion: a long move up and
# left pins the pointer in the screen's corner, from where relative moves land
# exactly (no acceleration).
FAR = -100000.0
KEY_SHIFT_L = 42


def proxy(bus, path, interface):
    return Gio.DBusProxy.new_sync(bus, Gio.DBusProxyFlags.DO_NOT_AUTO_START, None,
                                  SERVICE, path, interface, None)


def start_session(bus):
    deadline = time.monotonic() + WAIT_FOR_SERVICE_S
    while True:
        try:
            desktop = proxy(bus, "/org/gnome/Mutter/RemoteDesktop", SERVICE)
            (path,) = desktop.call_sync("CreateSession", None, Gio.DBusCallFlags.NONE, -1, None)
            break
        except GLib.Error:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)
    session = proxy(bus, path, SERVICE + ".Session")
    session.call_sync("Start", None, Gio.DBusCallFlags.NONE, -1, None)
    return session


def main():
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        session = start_session(bus)
    except GLib.Error as error:
        print("mutter_remote_desktop: no remote desktop session:", error.message, file=sys.stderr)
        return 1

    def call(method, signature, *arguments):
        session.call_sync(method, GLib.Variant(signature, arguments), Gio.DBusCallFlags.NONE,
                          -1, None)

    call("NotifyPointerMotionRelative", "(dd)", FAR, FAR)
    pointer = [0, 0]
    # mutter drops the first key event of a session: a Shift tap takes it.
    call("NotifyKeyboardKeycode", "(ub)", KEY_SHIFT_L, True)
    call("NotifyKeyboardKeycode", "(ub)", KEY_SHIFT_L, False)
    print("ready", flush=True)

    for line in sys.stdin:
        words = line.split()
        try:
            if len(words) == 3 and words[0] == "move":
                x, y = int(words[1]), int(words[2])
                call("NotifyPointerMotionRelative", "(dd)", float(x - pointer[0]),
                     float(y - pointer[1]))
                pointer = [x, y]
            elif len(words) == 3 and words[0] == "button" and words[2] in ("0", "1"):
                call("NotifyPointerButton", "(ib)", int(words[1]), words[2] == "1")
            elif len(words) == 3 and words[0] == "key" and words[2] in ("0", "1"):
                call("NotifyKeyboardKeycode", "(ub)", int(words[1]), words[2] == "1")
            else:
                print("mutter_remote_desktop: not a command:", line.strip(), file=sys.stderr)
                return 1
        except GLib.Error as error:
            print("mutter_remote_desktop:", error.message, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
