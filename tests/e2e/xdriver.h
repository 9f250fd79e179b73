// xdriver: drives the real glsketch executable in a private X server, the way
// a person would, and reads back what the window shows.
//
// A session goes:
//
//   XServer server;                                  // Xvfb on a display of its own
//   startXServer(server, "out/xvfb.log", error);
//   Display* display = connectToServer(server, error);
//   Process program;
//   launchProgram(program, GLSKETCH_EXE, {}, server.name, "out/session", error);
//   Window window = 0;
//   waitUntil([&] { return (window = findWindowByTitle(display, title)) != 0; });
//   movePointer(display, x, y);                      // screen coordinates
//   clickButton(display, 1);
//   Image picture = grabWindow(display, window);     // 0xRRGGBB, rows from the top
//   ...
//   killProcess(program);
//   XCloseDisplay(display);
//   stopXServer(server);
//
// The program handles events asynchronously, so after sending input poll with
// waitUntil for the state you expect; nothing here sleeps for a fixed time.
//
// Environment variables read here:
//   GLSKETCH_E2E_WRAPPER        a command prefix, split on blanks, run in front of the
//                               program, e.g. "valgrind --error-exitcode=99 --quiet".
//   GLSKETCH_E2E_TIMEOUT_SCALE  a number multiplying every wait bound (default 1), for
//                               slow runs such as under valgrind.
//   GLSKETCH_E2E_PROGRAM        the executable to drive instead of GLSKETCH_EXE, e.g. the
//                               Windows build's glsketch.exe, with scripts/wine.sh as wrapper.
// The launched program gets the caller's whole environment, with DISPLAY set to
// the private server, so settings like ASAN_OPTIONS reach it.
//
// CMake defines for every target that links glsketch_xdriver:
//   GLSKETCH_EXE            the path of the built glsketch executable;
//   GLSKETCH_E2E_OUTPUT_DIR a folder in the build tree for logs, captured output and
//                           pictures (create it with makeDirectories).
#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace xdriver {

using Milliseconds = std::chrono::milliseconds;

// ---- Waiting ---------------------------------------------------------------

// The factor from GLSKETCH_E2E_TIMEOUT_SCALE; 1 when unset or not a positive number.
double timeoutScale();

// A wait bound multiplied by timeoutScale().
Milliseconds scaled(Milliseconds bound);

// Generous enough for a loaded two-core machine, before scaling.
constexpr Milliseconds DEFAULT_BOUND{10000};
// For a program's window to appear: starting loads GL and its driver, and a
// window manager has to take the window in too; once seen past 10 s.
constexpr Milliseconds STARTUP_BOUND{30000};

// Calls predicate every few milliseconds until it returns true or the scaled
// bound has passed. Returns whether it came true.
bool waitUntil(const std::function<bool()>& predicate, Milliseconds bound = DEFAULT_BOUND);

// ---- Files -----------------------------------------------------------------

// Creates path and its missing parents; true when the folder exists afterwards.
bool makeDirectories(const std::string& path);

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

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
// error, when the server is missing or does not come up within the bound.
bool startXServer(XServer& server, const std::string& logPath, std::string& error);

// Ends the server started by startXServer, by its PID, and reaps it.
void stopXServer(XServer& server);

// Opens a connection to the server. X errors on this connection (a menu window
// that vanishes while being looked at) are ignored instead of ending the process.
Display* connectToServer(const XServer& server, std::string& error);

// ---- The program under test ------------------------------------------------

struct Process {
    pid_t pid = -1;
    std::string stdoutPath;
    std::string stderrPath;
    bool ended = false;  // reaped; status then holds what waitpid gave
    int status = 0;
};

// The executable under test: GLSKETCH_E2E_PROGRAM, or else GLSKETCH_EXE.
std::string programPath();

// The command line that launchProgram runs: GLSKETCH_E2E_WRAPPER's words, the
// executable, then the arguments.
std::vector<std::string> programCommand(const std::string& executable,
                                        const std::vector<std::string>& arguments);

// Starts the program on displayName with its standard output and error going
// to outputPrefix + ".stdout" and ".stderr" (truncated). False, with the reason
// in error, when it cannot be started.
bool launchProgram(Process& process, const std::string& executable,
                   const std::vector<std::string>& arguments, const std::string& displayName,
                   const std::string& outputPrefix, std::string& error);

// Waits, within the scaled bound, for the process to end and reaps it; its
// status is then in process.status. False if it is still running at the bound.
bool waitForExit(Process& process, Milliseconds bound = DEFAULT_BOUND);

// True while the process has not ended. Reaps it if it has.
bool isRunning(Process& process);

// Kills the process by its PID (SIGKILL) if it is still running, and reaps it.
void killProcess(Process& process);

// "exited with status 3", "killed by signal 11 (Segmentation fault)".
std::string describeStatus(int status);

// ---- Windows ---------------------------------------------------------------

struct Geometry {
    int x = 0;  // the top-left corner, in screen coordinates
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window's WM_NAME; empty when it has none or no longer exists.
std::string windowTitle(Display* display, Window window);

// Whether the window exists and is mapped with all its ancestors.
bool isViewable(Display* display, Window window);

// The window's inside area in screen coordinates (without border).
Geometry windowGeometry(Display* display, Window window);

// The viewable top-level window whose title is exactly title; 0 when none.
Window findWindowByTitle(Display* display, const std::string& title);

// Every top-level window, and each one's descendants that have a title: id,
// title, place, size and whether it is viewable; for a failure's message.
std::string describeWindows(Display* display);

// The window that the program draws in, given the window with its title:
// that window itself, or, where the program draws a frame of its own around
// it, the frame's largest viewable child. A Windows program under Wine with no
// window manager has such a frame. 0 while the frame has no viewable child yet.
Window clientWindow(Display* display, Window topLevel);

// freeglut's pop-up menus are override-redirect top-level windows named
// "freeglut menu", mapped while open. Returns the viewable ones, left to right.
std::vector<Window> findMenuWindows(Display* display);

// Screen point at the middle of entry k (from 0) of a menu with n equally tall
// entries; a blank label is an entry too.
void menuEntryCentre(const Geometry& menu, int k, int n, int& x, int& y);

// Has the server keep the window's pixels while other windows (menus) cover
// it, as a compositing desktop does, so uncovering it sends its program no
// Expose. Needs the server's backing store, which startXServer turns on.
void keepContentsWhenCovered(Display* display, Window window);

// Paints the window's background grey and stops the server keeping its
// pixels, so that once it is shown again only what its program draws anew
// covers the grey.
void forgetContents(Display* display, Window window);

// Paints the window grey and tells its program that it must redraw it (an
// Expose event), as when a window on top goes away. Once it shows its own
// picture again, the program is handling events.
void askToRedraw(Display* display, Window window);

// Asks the server to give the window a new size; with no window manager it
// takes it as asked.
void resizeWindow(Display* display, Window window, int width, int height);

// Gives the client window (see clientWindow) a new size. A program with a
// frame of its own keeps its size when the server is asked to change it, so
// then the frame's lower-right corner is dragged as a person would.
void resizeClient(Display* display, Window topLevel, Window client, int width, int height);

// ---- Input (XTest) ---------------------------------------------------------
// Each call is flushed and synchronised with the server before it returns.

// Moves the pointer to a screen point.
void movePointer(Display* display, int x, int y);

// Arrives at a screen point in two small moves, so that a menu sees motion on
// the entry there and highlights it.
void hoverPointer(Display* display, int x, int y);

// Buttons are X's numbers: 1 left, 2 middle, 3 right.
void pressButton(Display* display, unsigned button);
void releaseButton(Display* display, unsigned button);
void clickButton(Display* display, unsigned button);  // press, then release

// Presses and releases the key that types the character, holding Shift when
// the layout needs it (for 'I', say). Keyboard focus follows the pointer, so
// move the pointer into the window first. False if no key types it.
bool typeCharacter(Display* display, char character);

// ---- Pixels ----------------------------------------------------------------

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row after row from the top

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Image& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
    bool operator!=(const Image& other) const { return !(*this == other); }
};

// What the window shows now, read with XGetImage. Empty (width 0) when the
// window cannot be read.
Image grabWindow(Display* display, Window window);

// Grabs until two grabs in a row agree, within the scaled bound; picture gets
// the last grab. True when the pixels settled.
bool grabStable(Display* display, Window window, Image& picture,
                Milliseconds bound = DEFAULT_BOUND);

// After askToRedraw: grabs until no pixel of the grey is left, that is until
// the program has drawn the whole window anew; picture gets that grab. A
// settled picture alone may still be one drawn before the last resize. True
// when it was drawn within the scaled bound.
bool grabRedrawn(Display* display, Window window, Image& picture,
                 Milliseconds bound = DEFAULT_BOUND);

// Writes the picture as an 8-bit RGB PNG (libpng). False, with the reason in
// error, when it cannot.
bool writePng(const Image& picture, const std::string& path, std::string& error);

// ---- Other programs ----------------------------------------------------------

// Starts command (its first word looked up in PATH) on displayName, with no
// wrapper, its output going to outputPrefix + ".stdout" and ".stderr". The
// entries of extraEnvironment ("NAME=value") replace those of the caller's.
bool startCommand(Process& process, const std::vector<std::string>& command,
                  const std::string& displayName, const std::string& outputPrefix,
                  std::string& error, const std::vector<std::string>& extraEnvironment = {});

// The process's resident memory (VmRSS in /proc/PID/status) in KiB; -1 when
// it cannot be read.
long residentKilobytes(pid_t pid);

// Ends the server at once (SIGKILL), as a crash would, and reaps it.
void killXServer(XServer& server);

// ---- A window manager ----------------------------------------------------------
// openbox on the private server, as on a person's desktop: it reparents the
// program's window into a frame with a title bar, gives new windows focus and
// closes a window by sending it WM_DELETE_WINDOW. Use coordinates relative to
// the client window: the frame moves it down and right.

struct WindowManager {
    Process process;
    std::string home;  // a folder of its own, so no user's settings apply
};

// Starts openbox and waits, within the scaled bound, until it manages the
// screen and has started, ready to take new windows in. False, with the
// reason in error, when it is missing or does not.
bool startWindowManager(WindowManager& manager, Display* display, const XServer& server,
                        const std::string& outputPrefix, std::string& error);

// Ends it by its PID, reaps it and removes its folder.
void stopWindowManager(WindowManager& manager);

// Like findWindowByTitle, but also finds a window that a window manager has
// reparented into its frame (a child of a top-level window, or deeper).
Window findClientWindowByTitle(Display* display, const std::string& title);

// The frame's border widths around the client (_NET_FRAME_EXTENTS); false
// while the window manager has not set them.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;  // the title bar, with the border above it
    int bottom = 0;
};
bool frameExtents(Display* display, Window window, FrameExtents& extents);

// The window manager's active window (_NET_ACTIVE_WINDOW); 0 when none.
Window activeWindow(Display* display);

// Asks the window manager to activate the window, as a taskbar does.
void activateWindow(Display* display, Window window);

// Asks the window manager to maximise the window both ways.
void maximizeWindow(Display* display, Window window);

// Whether the window manager has made the client iconic (its WM_STATE), as
// when minimised.
bool isIconic(Display* display, Window client);

// The frame that the window manager draws around the client, on the screen,
// from its _NET_FRAME_EXTENTS; false while it has set none.
bool frameAround(Display* display, Window client, Geometry& outer);

// The middle of the last button of the title bar above the client, where
// openbox, mutter and KWin put the close button: as wide as the bar is tall,
// at its right end. False while the window manager has set no frame extents.
bool lastTitleButton(Display* display, Window client, int& x, int& y);

// The keys that type the character, to press in that order and release in
// reverse: Shift first where the layout needs it. Empty when no key types it.
std::vector<KeyCode> keysForCharacter(Display* display, char character);

// Presses the keys in order and releases them in reverse, to the focused
// window: {XK_Alt_L, XK_F4} is Alt+F4. False if a key is not on the keyboard.
bool pressKeyCombination(Display* display, const std::vector<KeySym>& keys);

// ---- Input in bursts -----------------------------------------------------------
// These queue XTest events without waiting for the server: Xlib sends them as
// its buffer fills, as fast as the server reads them. finishBurst sends the
// rest and returns once the server has taken every one.

void queueMotion(Display* display, int x, int y);                // screen coordinates
void queueButton(Display* display, unsigned button, bool down);  // X's button numbers
void queueResize(Display* display, Window window, int width, int height);
// Like typeCharacter: the key that types the character, with Shift when needed.
// Returns how many key events it queued, 0 when no key types it.
int queueCharacter(Display* display, char character);
void finishBurst(Display* display);

}  // namespace xdriver
