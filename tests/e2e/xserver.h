// The X servers of the end-to-end harness: a private Xvfb per test, a
// connection to it, and openbox on it for the tests of a desktop that
// frames windows.
//
// Start reading at startXServer. However a test ends, its server leaves
// nothing behind: ended by its PID, it removes its socket itself; killed, its
// socket (and lock file, if any) is removed here; and it is asked to end when
// the thread that started it does, should the test process die first.
#pragma once

#include <X11/Xlib.h>
#include <string>
#include <sys/types.h>
#include <vector>

#include "processes.h"

namespace xdriver {

// ---- The X server ----------------------------------------------------------

struct XServer {
    pid_t pid = -1;
    std::string name;  // display name, e.g. ":3"
};

// Starts "Xvfb -displayfd" with one 1280x1024 24-bit screen and backing store
// available; the server picks a free display itself, so parallel runs never
// collide. Its output goes to logPath.
// The root keeps the server's default patterned background, so a window that
// its program never clears does not look black. False, with the reason in
// error, when the server cannot be run or does not come up within the bound.
bool startXServer(XServer& server, const std::string& logPath, std::string& error);

// Ends the server started by startXServer, by its PID, and reaps it.
void stopXServer(XServer& server);

// Ends the server at once (SIGKILL), as a crash would, and reaps it; then
// removes what it would have removed itself.
void killXServer(XServer& server);

// An X error handler that ignores every error, so that a window vanishing
// while it is looked at does not end the process.
int ignoreXError(Display* display, XErrorEvent* event);

// Opens a connection to the server. X errors on this connection (a menu window
// that vanishes while being looked at) are ignored instead of ending the process.
Display* connectToServer(const XServer& server, std::string& error);

// ---- What an X server leaves in /tmp ---------------------------------------
// A server reserves display N with the lock file /tmp/.X<N>-lock, which names
// the PID of the process that took it, and listens on /tmp/.X11-unix/X<N>.
// One that is killed leaves both behind; a compositor's Xwayland too.

// The number in a display's name (":17", "host:17.0"); -1 when it has none.
long displayNumber(const std::string& name);

// The displays that have a lock file, by number.
std::vector<long> lockedDisplays();

// The PID that the display's lock file names; -1 when there is none.
pid_t lockHolder(long display);

// The paths of the display's lock file and of its socket.
std::string lockFileOf(long display);
std::string socketOf(long display);

// ---- A window manager ------------------------------------------------------
// openbox on the private server, as on a person's desktop: it reparents the
// program's window into a frame with a title bar, gives new windows focus and
// closes a window by sending it WM_DELETE_WINDOW. Use coordinates relative to
// the client window: the frame moves it down and right. xwindows.h reads the
// frame and asks it to activate and maximise windows.

struct WindowManager {
    Process process;
    std::string home;  // a folder of its own, so no user's settings apply
};

// Starts openbox, its home next to outputPrefix, and waits, within the scaled
// bound, until it manages the screen and has started, ready to take new
// windows in. False, with the reason in error, when it cannot be run or does
// not.
bool startWindowManager(WindowManager& manager, Display* display, const XServer& server,
                        const std::string& outputPrefix, std::string& error);

// Ends it by its PID, reaps it and removes its folder.
void stopWindowManager(WindowManager& manager);

}  // namespace xdriver
