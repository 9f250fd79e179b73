// Windows on an X display, read and asked for with Xlib: finding the
// program's window and its menus, their places and sizes, what the server
// keeps of their contents, and what a window manager says of them and is
// asked to do with them (the EWMH).
//
// Start reading at findWindowByTitle. Nothing here waits: a window not there
// yet reads as 0 or false, and the caller polls with waitUntil.
#pragma once

#include <X11/Xlib.h>
#include <string>
#include <vector>

namespace xdriver {

struct Geometry {
    int x = 0;  // the top-left corner, in screen coordinates
    int y = 0;
    int width = 0;
    int height = 0;
};

// ---- Finding windows -------------------------------------------------------

// The window's WM_NAME; empty when it has none or no longer exists.
std::string windowTitle(Display* display, Window window);

// Whether the window exists and is mapped with all its ancestors.
bool isViewable(Display* display, Window window);

// The window's inside area in screen coordinates (without border).
Geometry windowGeometry(Display* display, Window window);

// The viewable top-level window whose title is exactly title; 0 when none.
Window findWindowByTitle(Display* display, const std::string& title);

// Like findWindowByTitle, but also finds a window that a window manager has
// reparented into its frame (a child of a top-level window, or deeper).
Window findClientWindowByTitle(Display* display, const std::string& title);

// The window that the program draws in, given the window with its title:
// that window itself, or, where the program draws a frame of its own around
// it, the frame's largest viewable child. A Windows program under Wine with no
// window manager has such a frame. 0 while the frame has no viewable child yet.
Window clientWindow(Display* display, Window topLevel);

// Every top-level window, and each one's descendants that have a title: id,
// title, place, size and whether it is viewable; for a failure's message.
std::string describeWindows(Display* display);

// ---- Menus -----------------------------------------------------------------

// freeglut's pop-up menus are override-redirect top-level windows named
// "freeglut menu", mapped while open. Returns the viewable ones, left to right.
std::vector<Window> findMenuWindows(Display* display);

// Screen point at the middle of entry k (from 0) of a menu with n equally tall
// entries; a blank label is an entry too.
void menuEntryCentre(const Geometry& menu, int k, int n, int& x, int& y);

// ---- Contents and size -----------------------------------------------------

// What a window shows until its program draws it again: neither the black of
// glsketch's canvas nor any of its colours (0xRRGGBB, as the server's 24-bit
// visual takes it).
constexpr unsigned long AWAITING_REDRAW = 0x808080;

// Has the server keep the window's pixels while other windows (menus) cover
// it, as a compositing desktop does, so uncovering it sends its program no
// Expose. Needs the server's backing store, which startXServer turns on.
void keepContentsWhenCovered(Display* display, Window window);

// Paints the window's background AWAITING_REDRAW and stops the server keeping
// its pixels, so that once it is shown again only what its program draws anew
// covers that grey.
void forgetContents(Display* display, Window window);

// Paints the window AWAITING_REDRAW and tells its program that it must redraw
// it (an Expose event), as when a window on top goes away. Once it shows its
// own picture again, the program is handling events.
void askToRedraw(Display* display, Window window);

// Asks the server to give the window a new size; with no window manager it
// takes it as asked.
void resizeWindow(Display* display, Window window, int width, int height);

// Gives the client window (see clientWindow) a new size. A program with a
// frame of its own keeps its size when the server is asked to change it, so
// then the frame's lower-right corner is dragged as a person would.
void resizeClient(Display* display, Window topLevel, Window client, int width, int height);

// ---- The window manager's word (EWMH and ICCCM) ----------------------------

// Whether a window manager manages the screen: it has named its check window
// on the root (_NET_SUPPORTING_WM_CHECK).
bool windowManagerManages(Display* display);

// The frame's border widths around the client (_NET_FRAME_EXTENTS); false
// while the window manager has not set them.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;  // the title bar, with the border above it
    int bottom = 0;
};
bool frameExtents(Display* display, Window window, FrameExtents& extents);

// The frame that the window manager draws around the client, on the screen,
// from its _NET_FRAME_EXTENTS; false while it has set none.
bool frameAround(Display* display, Window client, Geometry& outer);

// The middle of the last button of the title bar above the client, where
// openbox, mutter and KWin put the close button: as wide as the bar is tall,
// at its right end. False while the window manager has set no frame extents.
bool lastTitleButton(Display* display, Window client, int& x, int& y);

// The window manager's active window (_NET_ACTIVE_WINDOW); 0 when none.
Window activeWindow(Display* display);

// Whether the window manager has made the client iconic (its WM_STATE), as
// when minimised.
bool isIconic(Display* display, Window client);

// Asks the window manager to activate the window, as a taskbar does.
void activateWindow(Display* display, Window window);

// Asks the window manager to maximise the window both ways.
void maximizeWindow(Display* display, Window window);

}  // namespace xdriver
