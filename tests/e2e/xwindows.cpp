// Windows on an X display, and the window manager's word on them; xwindows.h
// says what each call reads or asks.
#include "xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <iterator>
#include <sstream>

#include "xinput.h"

namespace xdriver {

namespace {

// XQueryTree lists children in stacking order, the bottom one first, and every search below
// inherits that order. A window that no longer exists raises an X error, and Xlib's default
// handler ends the process on one, so callers need a handler that returns; the call then yields 0
// and the list is empty.
std::vector<Window> childWindows(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return windows;
    windows.assign(children, children + count);
    // Xlib allocated the array, so it goes back through XFree, once its ids have been copied out.
    if (children != nullptr) XFree(children);
    return windows;
}

// The window's children, their children and so on, the nearest first.
std::vector<Window> descendants(Display* display, Window window) {
    std::vector<Window> found = childWindows(display, window);
    // Walks breadth first, using the result as its own queue. With children A and B, and C inside
    // A, found grows from A, B to A, B, C, and C is then searched too. The loop goes by index
    // because insert may reallocate the vector and invalidate iterators.
    for (std::size_t next = 0; next < found.size(); ++next) {
        const std::vector<Window> children = childWindows(display, found[next]);
        found.insert(found.end(), children.begin(), children.end());
    }
    return found;
}

std::vector<Window> topLevelWindows(Display* display) {
    return childWindows(display, DefaultRootWindow(display));
}

// The viewable window titled title among the window's descendants, the
// nearest first; 0 when none.
Window titledDescendant(Display* display, Window window, const std::string& title) {
    const std::vector<Window> all = descendants(display, window);
    const auto found = std::find_if(all.begin(), all.end(), [&](Window descendant) {
        return windowTitle(display, descendant) == title && isViewable(display, descendant);
    });
    return found != all.end() ? *found : 0;
}

}  // namespace

// ---- Finding windows -------------------------------------------------------

std::string windowTitle(Display* display, Window window) {
    char* name = nullptr;
    // The name is Xlib's allocation: it is copied into the string before XFree.
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return "";
    std::string title = name;
    XFree(name);
    return title;
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

Geometry windowGeometry(Display* display, Window window) {
    Geometry geometry;
    XWindowAttributes attributes;
    // A window that is gone gives the default Geometry, all zeros, which callers cannot tell from
    // a real one by a return value.
    if (XGetWindowAttributes(display, window, &attributes) == 0) return geometry;
    Window child;
    // The attributes' own x and y are relative to the parent, which may be a window manager's
    // frame. Translating the window's origin to the root gives screen coordinates at any depth.
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &geometry.x, &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    return geometry;
}

Window findWindowByTitle(Display* display, const std::string& title) {
    const std::vector<Window> windows = topLevelWindows(display);
    // Of several viewable windows with the same title, the lowest in the stacking order wins.
    const auto found = std::find_if(windows.begin(), windows.end(), [&](Window window) {
        return windowTitle(display, window) == title && isViewable(display, window);
    });
    return found == windows.end() ? 0 : *found;
}

Window findClientWindowByTitle(Display* display, const std::string& title) {
    // The top-level windows come first in the deeper search as well, so this gives the same answer
    // sooner, without querying the whole tree.
    if (const Window window = findWindowByTitle(display, title)) return window;
    return titledDescendant(display, DefaultRootWindow(display), title);
}

Window clientWindow(Display* display, Window topLevel) {
    const std::vector<Window> children = childWindows(display, topLevel);
    // No children at all means that the program draws in this window itself. Children of which
    // none is viewable lead to 0 instead, so a caller can go on polling.
    if (children.empty()) return topLevel;
    Window client = 0;
    long largest = 0;
    for (Window child : children) {
        if (!isViewable(display, child)) continue;
        const Geometry where = windowGeometry(display, child);
        const long area = static_cast<long>(where.width) * where.height;
        // With children of 640x480 (307200) and 640x20 (12800) the first is chosen. The strict
        // comparison keeps the earlier of two equal areas and never picks a window of area 0.
        if (area > largest) {
            largest = area;
            client = child;
        }
    }
    return client;
}

std::string describeWindows(Display* display) {
    std::ostringstream out;
    const auto describe = [&](Window window, const char* indent) {
        const Geometry where = windowGeometry(display, window);
        out << indent << "0x" << std::hex << window << std::dec << " \""
            << windowTitle(display, window) << "\" " << where.width << "x" << where.height << "+"
            << where.x << "+" << where.y
            << (isViewable(display, window) ? " viewable" : " unmapped") << "\n";
    };
    for (const Window top : topLevelWindows(display)) {
        describe(top, "");
        // A frame may hold the client in a window of its own (KWin's wrapper).
        for (const Window descendant : descendants(display, top)) {
            // Descendants come as one flat list, so skipping an untitled window still shows the
            // titled ones inside it, all at the same indent.
            if (!windowTitle(display, descendant).empty()) describe(descendant, "  ");
        }
    }
    return out.str();
}

// ---- Menus -----------------------------------------------------------------

std::vector<Window> findMenuWindows(Display* display) {
    const std::vector<Window> windows = topLevelWindows(display);
    std::vector<Window> menus;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(menus), [&](Window window) {
        return windowTitle(display, window) == "freeglut menu" && isViewable(display, window);
    });
    // The windows arrive in stacking order, which says nothing about their places on the screen,
    // hence the sort by left edge.
    std::sort(menus.begin(), menus.end(), [&](Window a, Window b) {
        return windowGeometry(display, a).x < windowGeometry(display, b).x;
    });
    return menus;
}

void menuEntryCentre(const Geometry& menu, int k, int n, int& x, int& y) {
    x = menu.x + menu.width / 2;
    // Entry k's middle lies 2k+1 half-entries down. In a menu at y 100, 90 high, with n = 5, entry
    // 2 gives 100 + 5 * 90 / 10 = 145. Multiplying before dividing keeps the rounding below one
    // pixel; n must not be 0.
    y = menu.y + (2 * k + 1) * menu.height / (2 * n);
}

// ---- Contents and size -----------------------------------------------------

void keepContentsWhenCovered(Display* display, Window window) {
    XSetWindowAttributes attributes;
    attributes.backing_store = Always;
    // The mask names the one field that is read; the rest of the structure stays unset.
    XChangeWindowAttributes(display, window, CWBackingStore, &attributes);
    XSync(display, False);
}

void forgetContents(Display* display, Window window) {
    XSetWindowAttributes attributes;
    attributes.backing_store = NotUseful;
    attributes.background_pixel = AWAITING_REDRAW;
    // A new background pixel does not repaint what is on the screen; the server uses it the next
    // time it has to fill exposed parts.
    XChangeWindowAttributes(display, window, CWBackingStore | CWBackPixel, &attributes);
    XSync(display, False);
}

void askToRedraw(Display* display, Window window) {
    XSetWindowBackground(display, window, AWAITING_REDRAW);
    // Setting the background changes no pixels, so the clear does the painting. Width and height 0
    // reach to the window's far edges, and True asks for the Expose events.
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
}

void resizeWindow(Display* display, Window window, int width, int height) {
    queueResize(display, window, width, height);
    XSync(display, False);
}

void resizeClient(Display* display, Window topLevel, Window client, int width, int height) {
    if (client == topLevel) {
        resizeWindow(display, client, width, height);
        return;
    }
    // Just inside the frame's lower-right corner, where a drag resizes both ways.
    const Geometry frame = windowGeometry(display, topLevel);
    const Geometry inside = windowGeometry(display, client);
    // For a frame of 400x300 at (100, 100) the drag starts at (498, 398). A client of 390x270 that
    // should become 500x350 gives dx 110 and dy 80, so it passes (553, 438) and ends at (608,
    // 478). This relies on the frame growing by as much as its client.
    const int x = frame.x + frame.width - 2;
    const int y = frame.y + frame.height - 2;
    const int dx = width - inside.width;
    const int dy = height - inside.height;
    // The pointer must be on the corner before the press, or the button would go down elsewhere.
    hoverPointer(display, x, y);
    pressButton(display, 1);
    hoverPointer(display, x + dx / 2, y + dy / 2);
    hoverPointer(display, x + dx, y + dy);
    releaseButton(display, 1);
}

// ---- The window manager's word (EWMH and ICCCM) ----------------------------

namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The first count 32-bit items of a property; empty when it is missing or shorter.
std::vector<long> longProperty(Display* display, Window window, const char* name, Atom type,
                               long count) {
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // A missing property still returns Success, with no type and no items, so the check below
    // decides whether there is a value.
    if (XGetWindowProperty(display, window, atom(display, name), 0, count, False, type, &actualType,
                           &format, &items, &left, &data) != Success)
        return values;
    if (data != nullptr && actualType == type && format == 32 &&
        items >= static_cast<unsigned long>(count)) {
        // Xlib hands 32-bit items over as longs.
        const long* longs = reinterpret_cast<const long*>(data);  // NOLINT(*-reinterpret-cast)
        values.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

// A request to the window manager, sent to the root as the EWMH says.
void sendToWindowManager(Display* display, Window window, const char* message,
                         const std::vector<long>& data) {
    // Zeroed first, so that data items the caller leaves out are sent as 0. The event holds five
    // longs, the most that data may contain.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, message);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), std::begin(event.xclient.data.l));
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Waits until the server has taken the event, not until the window manager has acted on it;
    // callers poll for the effect.
    XSync(display, False);
}

// Source indication in EWMH requests: a pager or taskbar, that is, the user.
constexpr long FROM_USER = 2;

}  // namespace

bool windowManagerManages(Display* display) {
    const Window root = DefaultRootWindow(display);
    return !longProperty(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).empty();
}

bool frameExtents(Display* display, Window window, FrameExtents& extents) {
    const std::vector<long> values =
        longProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (values.empty()) return false;
    // The property's order is left, right, top, bottom.
    extents.left = static_cast<int>(values[0]);
    extents.right = static_cast<int>(values[1]);
    extents.top = static_cast<int>(values[2]);
    extents.bottom = static_cast<int>(values[3]);
    return true;
}

bool frameAround(Display* display, Window client, Geometry& outer) {
    FrameExtents extents;
    if (!frameExtents(display, client, extents)) return false;
    const Geometry inside = windowGeometry(display, client);
    // A client of 640x480 at (105, 130) with extents 5, 5, 30 and 5 gives a frame of 650x515 at
    // (100, 100).
    outer = Geometry{inside.x - extents.left, inside.y - extents.top,
                     inside.width + extents.left + extents.right,
                     inside.height + extents.top + extents.bottom};
    return true;
}

bool lastTitleButton(Display* display, Window client, int& x, int& y) {
    FrameExtents extents;
    if (!frameExtents(display, client, extents)) return false;
    const Geometry where = windowGeometry(display, client);
    // Half the bar's height in from the frame's right edge. With the client at (105, 130), 640
    // wide, right 5 and top 30, x is 750 - 15 = 735 and y is 130 - 15 = 115.
    x = where.x + where.width + extents.right - extents.top / 2;
    y = where.y - extents.top / 2;
    return true;
}

Window activeWindow(Display* display) {
    const std::vector<long> values =
        longProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    return values.empty() ? 0 : static_cast<Window>(values[0]);
}

bool isIconic(Display* display, Window client) {
    // WM_STATE is both the property's name and its type. A window without it reads as not iconic.
    const std::vector<long> state =
        longProperty(display, client, "WM_STATE", atom(display, "WM_STATE"), 1);
    return !state.empty() && state[0] == IconicState;
}

void activateWindow(Display* display, Window window) {
    sendToWindowManager(display, window, "_NET_ACTIVE_WINDOW", {FROM_USER, CurrentTime, 0});
}

void maximizeWindow(Display* display, Window window) {
    // Adding, rather than toggling, leaves an already maximised window as it is.
    constexpr long ADD = 1;
    sendToWindowManager(display, window, "_NET_WM_STATE",
                        {ADD, static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_VERT")),
                         static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ")),
                         FROM_USER});
}

}  // namespace xdriver
