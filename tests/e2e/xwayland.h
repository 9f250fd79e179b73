// What the Wayland desktops of the tests share: a compositor's processes, and
// input that is sent through the compositor but confirmed on its Xwayland.
//
// Input sent to a compositor reaches Xwayland later, and only where the
// compositor shows an X window: these calls wait until the X display has it,
// as XTest's calls return once the server has their events.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "xdriver.h"

namespace e2e {

// Where the program is in the folders of PATH; empty when in none.
std::string pathOf(const std::string& program);

// Runs the command on the X display, its output going to outputPrefix +
// ".stdout" and ".stderr", with the entries of environment ("NAME=value")
// replacing the caller's, and waits for it to end with status 0. False, with
// what it said, otherwise.
bool runToEnd(const std::vector<std::string>& command, const std::string& display,
              const std::string& outputPrefix, const std::vector<std::string>& environment,
              std::string& error);

// The processes of a session, by the session's id (its leader's PID).
std::vector<pid_t> sessionMembers(pid_t session);

// Whether the process is gone, or a zombie waiting for its parent to reap it.
bool processEnded(pid_t pid);

// Ends the leader of a session (started with setsid) by its PID and waits for
// it; then whatever else it started in its session, and that stayed there
// (Xwayland, a bus), is ended too, by PID: asked first, then killed.
void endSession(xdriver::Process& leader);

// Where X has the pointer, which buttons it holds down, and the top-level
// X window under it (None where the compositor shows no X window to X).
bool pointerOnX(Display* display, int& x, int& y, unsigned& buttons, Window& under);

// Whether a viewable top-level X window covers the screen point: only there
// do the pointer's moves and buttons reach Xwayland.
bool overXWindow(Display* display, int x, int y);

// After a move to (x, y) has been sent: waits until X has the pointer there,
// over one of its windows, when an X window is there. X maps a window (a menu
// just opened) before the compositor shows it, and a compositor that animates
// a window in or back gives the pointer to X and takes it away again a few
// times; meanwhile the pointer there is on whatever the compositor shows
// below. A person moves the mouse again until it is on the window, and so
// does moveAgain, called now and then. A failure of the test says where the
// pointer did not arrive.
void expectPointerOnX(Display* display, int x, int y, const std::function<void()>& moveAgain);

// Pushes a button (X's numbers) down or up with push, the pointer at (x, y),
// and waits until X has it so, when an X window is there. A press that the
// compositor gave elsewhere, having taken the pointer from X just then, is
// taken back up, and pressed again once the pointer is on the window anew
// (moveAgain as for expectPointerOnX): at most three times. A failure of the
// test says so. (X's own idea of the pointer stays where it last was on an X
// window.)
void pushSeenOnX(Display* display, int x, int y, unsigned button, bool down,
                 const std::function<void(bool down)>& push,
                 const std::function<void()>& moveAgain);

// Types with type (which returns false, with the reason, when it could not)
// until the window with the keyboard focus sees a key come up: a keyboard
// that lives only for one key may be gone before Xwayland reads its key,
// and then no key event at all reaches the window. At most three times; a
// failure of the test says so. what names the key for the message.
void typeSeenOnX(Display* display, const std::string& what,
                 const std::function<bool(std::string& error)>& type);

}  // namespace e2e
