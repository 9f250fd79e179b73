// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "xwayland.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace e2e {

std::string pathOf(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        folder += '/';
        folder += program;
        if (access(folder.c_str(), X_OK) == 0) return folder;
    }
    return "";
}

bool runToEnd(const std::vector<std::string>& command, const std::string& display,
              const std::string& outputPrefix, const std::vector<std::string>& environment,
              std::string& error) {
    xdriver::Process process;
    if (!xdriver::startCommand(process, command, display, outputPrefix, error, environment))
        return false;
    if (!xdriver::waitForExit(process)) {
        xdriver::killProcess(process);
        error = command[0] + " did not finish";
        return false;
    }
    if (process.status != 0) {
        error = command[0] + " " + xdriver::describeStatus(process.status) + ": " +
                xdriver::readFile(process.stderrPath);
        return false;
    }
    return true;
}

std::vector<pid_t> sessionMembers(pid_t session) {
    std::vector<pid_t> members;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
        const std::string name = entry.path().filename().string();
        char* end = nullptr;
        const long pid = std::strtol(name.c_str(), &end, 10);
        if (*end == '\0' && pid > 0 && getsid(static_cast<pid_t>(pid)) == session)
            members.push_back(static_cast<pid_t>(pid));
    }
    return members;
}

bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

namespace {

bool allEnded(pid_t session) {
    const std::vector<pid_t> left = sessionMembers(session);
    return std::all_of(left.begin(), left.end(), processEnded);
}

}  // namespace

void endSession(xdriver::Process& leader) {
    if (leader.pid <= 0) return;
    const pid_t session = leader.pid;
    if (xdriver::isRunning(leader)) {
        kill(leader.pid, SIGTERM);
        if (!xdriver::waitForExit(leader)) xdriver::killProcess(leader);
    }
    // What the leader started is no child of ours but stays in its session;
    // most of it goes with the leader.
    if (!xdriver::waitUntil([&] { return allEnded(session); }, xdriver::Milliseconds{3000})) {
        for (const pid_t pid : sessionMembers(session))
            kill(pid, SIGTERM);
        if (!xdriver::waitUntil([&] { return allEnded(session); })) {
            for (const pid_t pid : sessionMembers(session))
                kill(pid, SIGKILL);
        }
    }
    leader = xdriver::Process{};
}

bool pointerOnX(Display* display, int& x, int& y, unsigned& buttons, Window& under) {
    Window root = 0;
    int windowX = 0;
    int windowY = 0;
    under = None;
    return display != nullptr && XQueryPointer(display, DefaultRootWindow(display), &root, &under,
                                               &x, &y, &windowX, &windowY, &buttons) == True;
}

bool overXWindow(Display* display, int x, int y) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (display == nullptr ||
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return false;
    bool over = false;
    for (unsigned i = 0; i < count && !over; ++i) {
        // A window for input alone (mutter's guard window, the size of the
        // screen) is never shown, so it takes no input either.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.c_class == InputOnly || !xdriver::isViewable(display, children[i]))
            continue;
        const xdriver::Geometry where = xdriver::windowGeometry(display, children[i]);
        over =
            x >= where.x && y >= where.y && x < where.x + where.width && y < where.y + where.height;
    }
    if (children != nullptr) XFree(children);
    return over;
}

namespace {

// Whether X has the pointer at (x, y) over one of its windows. Xwayland shows
// a window under its pointer only while the compositor gives it the pointer:
// when the compositor takes it away (to something of its own, or to nothing
// while it still animates a window in), X keeps the pointer's last place but
// shows no window under it.
bool holdsPointerAt(Display* display, int x, int y) {
    int atX = 0;
    int atY = 0;
    unsigned buttons = 0;
    Window under = None;
    return pointerOnX(display, atX, atY, buttons, under) && atX == x && atY == y && under != None;
}

bool buttonOnX(Display* display, unsigned button, bool down) {
    const unsigned mask = Button1Mask << (button - 1);
    int atX = 0;
    int atY = 0;
    unsigned buttons = 0;
    Window under = None;
    return xdriver::waitUntil([&] {
        return pointerOnX(display, atX, atY, buttons, under) && ((buttons & mask) != 0) == down;
    });
}

}  // namespace

void expectPointerOnX(Display* display, int x, int y, const std::function<void()>& moveAgain) {
    if (!overXWindow(display, x, y)) return;
    int polls = 0;
    const bool arrived = xdriver::waitUntil([&] {
        if (holdsPointerAt(display, x, y)) return true;
        if (++polls % 5 == 0) moveAgain();
        return false;
    });
    EXPECT_TRUE(arrived) << "the pointer never reached (" << x << ", " << y
                         << ") on the X display: the compositor shows no X window there";
}

void pushSeenOnX(Display* display, int x, int y, unsigned button, bool down,
                 const std::function<void(bool down)>& push,
                 const std::function<void()>& moveAgain) {
    if (!overXWindow(display, x, y)) {
        push(down);
        return;
    }
    constexpr int ATTEMPTS = 3;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        push(down);
        if (buttonOnX(display, button, down)) return;
        // A release goes where its press went; there is nothing to send again.
        if (!down) break;
        // The compositor gave the press to something else than X: the button
        // comes up there, and the pointer moves onto the window anew.
        push(false);
        expectPointerOnX(display, x, y, moveAgain);
    }
    int atX = 0;
    int atY = 0;
    unsigned buttons = 0;
    Window under = None;
    pointerOnX(display, atX, atY, buttons, under);
    ADD_FAILURE() << "X never saw button " << button << (down ? " pressed" : " released")
                  << (down ? ", " + std::to_string(ATTEMPTS) + " times pressed" : std::string())
                  << "; X has the pointer at (" << atX << ", " << atY << "), over "
                  << (under == None ? std::string("no window of its own")
                                    : "window " + std::to_string(under));
}

void typeSeenOnX(Display* display, const std::string& what,
                 const std::function<bool(std::string& error)>& type) {
    // This connection watches the focused window's key events too (other
    // clients' selections of them do not exclude each other).
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const bool watched = focus != None && focus != PointerRoot;
    if (watched) {
        XSelectInput(display, focus, KeyPressMask | KeyReleaseMask);
        XSync(display, False);
        XEvent event;
        while (XCheckWindowEvent(display, focus, KeyPressMask | KeyReleaseMask, &event) == True) {
        }
    }
    constexpr int ATTEMPTS = 3;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::string error;
        if (!type(error)) {
            ADD_FAILURE() << error;
            return;
        }
        if (!watched) return;
        XEvent event;
        if (xdriver::waitUntil(
                [&] { return XCheckTypedWindowEvent(display, focus, KeyRelease, &event) == True; }))
            return;
    }
    ADD_FAILURE() << "the key for " << what << " never reached the window with the focus, "
                  << ATTEMPTS << " times typed";
}

}  // namespace e2e
