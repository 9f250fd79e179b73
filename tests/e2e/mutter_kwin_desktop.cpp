// GNOME's compositor (mutter) and KDE's (KWin), headless, with Xwayland: the
// desktops of most people's Wayland sessions.
//
// Each runs as the compositor's user (compositor_user.h), in a folder made for
// it, inside a session bus of its own (dbus-run-session), in a process session
// of its own so that what it starts (Xwayland, the bus) is found and ended by
// PID. The pointer and keys reach the program through the compositor, as a
// person's do, never through XTest: a client run as the compositor's user
// takes commands on a pipe and hands them to mutter's RemoteDesktop D-Bus API
// (mutter_remote_desktop.py) or to KWin's fake input protocol
// (kwin_fake_input). Windows and pixels are read from the Xwayland display.
// Both frame the window as an X11 window manager does, and take EWMH requests
// to maximise, minimise and activate it as from a taskbar.

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "desktop.h"

#include "compositor_user.h"
#include "xwayland.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace e2e {
namespace {

constexpr const char* SCREEN_WIDTH = "1280";
constexpr const char* SCREEN_HEIGHT = "1024";
// evdev's codes for X's buttons 1 (left), 2 (middle) and 3 (right).
constexpr unsigned EVDEV_BUTTONS[] = {272, 274, 273};
// X's key codes are evdev's plus 8, on Xwayland as on a person's X server.
constexpr int EVDEV_OFFSET = 8;

// In the compositor's session bus: writes the bus's address down for the
// programs that talk to the compositor later, then runs the compositor.
constexpr const char* WRITE_BUS_THEN_RUN =
    "cd \"$HOME\" && echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$XDG_RUNTIME_DIR/bus.new\" && "
    "mv \"$XDG_RUNTIME_DIR/bus.new\" \"$XDG_RUNTIME_DIR/bus\" && exec \"$@\"";
// Started by KWin once Xwayland runs: writes down the X display and its key.
constexpr const char* WRITE_DISPLAY =
    "sh -c 'echo \"$DISPLAY $XAUTHORITY\" > \"$XDG_RUNTIME_DIR/display.new\" && "
    "mv \"$XDG_RUNTIME_DIR/display.new\" \"$XDG_RUNTIME_DIR/display\"'";

int ignoreXError(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

using Programs = std::vector<std::pair<std::string, std::string>>;

class HeadlessCompositor : public Desktop {
  public:
    std::string displayName() const override { return xDisplay; }
    bool start(const std::string& outputPrefix, std::string& error) override;
    void stop() override;

    void movePointer(int x, int y) override;
    void pressButton(unsigned button) override { pushButton(button, true); }
    void releaseButton(unsigned button) override { pushButton(button, false); }
    bool typeCharacter(char character) override;

    // The compositor takes an X window in (and frames it) a little after
    // Xwayland maps it: until then a click there lands on the desktop behind.
    bool findWindow(const std::string& title, Window& titled, Window& client) override {
        xdriver::FrameExtents extents;
        return Desktop::findWindow(title, titled, client) &&
               xdriver::frameExtents(connection, client, extents);
    }

    bool frame(Window /*titled*/, Window client, xdriver::Geometry& outer) override {
        return xdriver::frameAround(connection, client, outer);
    }
    bool takeFocusAway(Window titled, Window client, std::string& error) override;
    bool clickCloseButton(Window titled, Window client, std::string& error) override;
    bool pressCloseKeys(Window titled, Window client, std::string& error) override;
    // As a taskbar or a window's own buttons do, through the EWMH.
    bool maximise(Window /*titled*/, Window client, std::string& /*error*/) override {
        xdriver::maximizeWindow(connection, client);
        return true;
    }
    bool minimise(Window titled, Window client, std::string& error) override;
    bool restore(Window /*titled*/, Window client, std::string& error) override {
        xdriver::activateWindow(connection, client);
        if (!xdriver::waitUntil([&] { return !xdriver::isIconic(connection, client); })) {
            error = name() + " did not restore the window";
            return false;
        }
        // A person's pointer is on the taskbar then, and enters the window
        // anew: mutter, restoring a window under a pointer that never left,
        // at times sends that pointer's buttons elsewhere.
        send("move 0 0");
        return true;
    }

  protected:
    ~HeadlessCompositor() override = default;

    // ---- What differs between the compositors -------------------------------------
    // The programs it needs, with their Debian packages.
    virtual Programs programs() const = 0;
    // Fills the compositor's folder (still the caller's) before it starts.
    virtual bool prepare(std::string& error) = 0;
    // Starts the compositor, its working folder the compositor's, in its session bus.
    virtual std::vector<std::string> command() const = 0;
    virtual std::vector<std::string> compositorEnvironment() const { return {}; }
    // The X display of its Xwayland, and the file with the key to it (empty
    // when it needs none), once they are known; false until then.
    virtual bool findXDisplay(std::string& display, std::string& authority) const = 0;
    // The input client, as the compositor's user; it reads commands on its
    // standard input (move X Y, button CODE 1|0, key CODE 1|0).
    virtual std::vector<std::string> inputClient() const = 0;
    // Whether X has the pointer over the window's title bar.
    virtual bool titleBarOnX() const = 0;
    // Why the compositor cannot serve although it started, or empty.
    virtual std::string problemAfterStart() const { return ""; }

    // Runs a program on the X display, as the compositor's user or else as the
    // caller, with the session's variables, and waits for it to end with
    // status 0; false, with what it said, otherwise.
    bool run(const std::vector<std::string>& program, bool asCompositor, const std::string& label,
             std::string& error);
    // Copies an executable into the compositor's folder: the copy is the
    // compositor user's to run, wherever the caller's files are.
    bool copyIn(const std::string& from, const std::string& to, std::string& error) const;
    std::string compositorLog() const { return xdriver::readFile(compositor.stderrPath); }

    std::string prefix;  // for the logs
    std::string folder;  // removed by stop(): bin/, home/, run/ (XDG_RUNTIME_DIR)
    std::string runtime;

  private:
    std::vector<std::string> environment() const;
    bool waitForXwayland(std::string& error);
    bool startInput(std::string& error);
    // Sends one line to the input client; a failure of the test when it cannot.
    void send(const std::string& line);
    static std::string moveLine(int x, int y) {
        return "move " + std::to_string(x) + " " + std::to_string(y);
    }
    void moveAgain();
    void pushButton(unsigned button, bool down);
    // Presses the keys (X's key codes) in order and releases them in reverse.
    bool pressKeys(const std::vector<KeyCode>& keys, std::string& error);

    std::string xDisplay;
    std::string xAuthority;
    std::string bus;  // the session bus's address
    xdriver::Process compositor;
    xdriver::Process input;
    Window desktopWindow = 0;  // made by takeFocusAway
    int commands = -1;         // the input client's standard input
    int pointerX = 0;          // where the pointer was last moved
    int pointerY = 0;
};

bool HeadlessCompositor::copyIn(const std::string& from, const std::string& to,
                                std::string& error) const {
    std::error_code failed;
    std::filesystem::copy_file(from, folder + "/" + to,
                               std::filesystem::copy_options::overwrite_existing, failed);
    if (!failed)
        std::filesystem::permissions(
            folder + "/" + to,
            std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec,
            failed);
    if (failed) {
        error = "cannot copy " + from + " into " + folder + ": " + failed.message();
        return false;
    }
    return true;
}

std::vector<std::string> HeadlessCompositor::environment() const {
    std::vector<std::string> variables = {"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + runtime,
                                          "WAYLAND_DISPLAY=wayland-0"};
    if (!bus.empty()) variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    if (!xAuthority.empty()) variables.push_back("XAUTHORITY=" + xAuthority);
    return variables;
}

bool HeadlessCompositor::start(const std::string& outputPrefix, std::string& error) {
    prefix = outputPrefix;
    Programs needed = programs();
    needed.insert(needed.end(), {{"Xwayland", "xwayland"},
                                 {"dbus-run-session", "dbus-daemon"},
                                 {"xhost", "x11-xserver-utils"},
                                 {"setsid", "util-linux"}});
    if (compositorIsAnotherUser()) needed.emplace_back("setpriv", "util-linux");
    error = missingProgram(name(), needed);
    if (!error.empty()) return false;

    if (!makeCompositorFolder("glsketch-" + name(), folder, error)) {
        error = "cannot make a folder for " + name() + ": " + error;
        return false;
    }
    runtime = folder + "/run";
    if (mkdir(runtime.c_str(), 0700) != 0 || mkdir((folder + "/home").c_str(), 0755) != 0 ||
        mkdir((folder + "/bin").c_str(), 0755) != 0 ||
        mkfifo((runtime + "/input").c_str(), 0600) != 0) {
        error = "cannot fill " + name() + "'s folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    if (!prepare(error) || !handOverFolder(folder, error)) return false;

    // A clean environment.
    const char* path = std::getenv("PATH");
    std::vector<std::string> words = {
        "env", "-i", "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin")};
    const std::vector<std::string> variables = environment();
    words.insert(words.end(), variables.begin(), variables.end());
    const std::vector<std::string> extra = compositorEnvironment();
    words.insert(words.end(), extra.begin(), extra.end());
    words.emplace_back("setsid");
    const std::vector<std::string> user = asCompositorUser();
    words.insert(words.end(), user.begin(), user.end());
    words.insert(words.end(), {"dbus-run-session", "--", "sh", "-c", WRITE_BUS_THEN_RUN, "sh"});
    const std::vector<std::string> compositorCommand = command();
    words.insert(words.end(), compositorCommand.begin(), compositorCommand.end());
    if (!xdriver::startCommand(compositor, words, "", prefix + "." + name(), error)) {
        error = name() + " cannot start: " + error;
        return false;
    }
    return waitForXwayland(error) && startInput(error);
}

bool HeadlessCompositor::waitForXwayland(std::string& error) {
    const bool up = xdriver::waitUntil(
        [&] {
            return !xdriver::isRunning(compositor) ||
                   (!xdriver::readFile(runtime + "/bus").empty() &&
                    findXDisplay(xDisplay, xAuthority));
        },
        xdriver::STARTUP_BOUND);
    if (!up || !xdriver::isRunning(compositor)) {
        error = name() + " did not bring up Xwayland (" +
                (xdriver::isRunning(compositor) ? std::string("still starting")
                                                : xdriver::describeStatus(compositor.status)) +
                "); it said: " + compositorLog();
        return false;
    }
    bus = xdriver::readFile(runtime + "/bus");
    bus.erase(bus.find_last_not_of('\n') + 1);

    // Xwayland takes only its user's clients until that user lets others in;
    // xhost's first success also says that Xwayland answers.
    std::string refused;
    const bool allowed = xdriver::waitUntil(
        [&] {
            return run({"xhost", "+SI:localuser:" + callerName()}, true, "xhost", refused) ||
                   !xdriver::isRunning(compositor);
        },
        xdriver::STARTUP_BOUND);
    if (!allowed || !xdriver::isRunning(compositor)) {
        error = name() + "'s Xwayland on " + xDisplay + " never let " + callerName() +
                "'s programs in: " + refused + "; " + name() + " said: " + compositorLog();
        return false;
    }
    error = problemAfterStart();
    if (!error.empty()) return false;
    XSetErrorHandler(ignoreXError);
    connection = XOpenDisplay(xDisplay.c_str());
    if (connection == nullptr) {
        error = "cannot connect to " + name() + "'s Xwayland " + xDisplay;
        return false;
    }
    return true;
}

bool HeadlessCompositor::startInput(std::string& error) {
    std::vector<std::string> words = asCompositorUser();
    words.insert(words.end(), {"sh", "-c", "exec \"$@\" < \"$XDG_RUNTIME_DIR/input\"", "sh"});
    const std::vector<std::string> client = inputClient();
    words.insert(words.end(), client.begin(), client.end());
    if (!xdriver::startCommand(input, words, xDisplay, prefix + ".input", error, environment())) {
        error = name() + "'s input client cannot start: " + error;
        return false;
    }
    // The pipe opens once its reader has opened it too.
    const std::string pipe = runtime + "/input";
    const bool opened = xdriver::waitUntil([&] {
        commands = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return commands >= 0 || !xdriver::isRunning(input);
    });
    const bool ready =
        opened && commands >= 0 && xdriver::waitUntil([&] {
            return xdriver::readFile(input.stdoutPath) == "ready\n" || !xdriver::isRunning(input);
        });
    if (!ready || !xdriver::isRunning(input)) {
        error = name() + " takes no input from its client (" +
                (xdriver::isRunning(input) ? std::string("no answer")
                                           : xdriver::describeStatus(input.status)) +
                "): " + xdriver::readFile(input.stderrPath) + "; " + name() +
                " said: " + compositorLog();
        return false;
    }
    fcntl(commands, F_SETFL, fcntl(commands, F_GETFL) & ~O_NONBLOCK);
    return true;
}

void HeadlessCompositor::stop() {
    if (commands >= 0) close(commands);
    commands = -1;
    // The client ends at the end of its input, or with the compositor.
    if (input.pid > 0 && !xdriver::waitForExit(input, xdriver::Milliseconds{2000}))
        xdriver::killProcess(input);
    input = xdriver::Process{};
    disconnect();  // and with it the desktop's window
    desktopWindow = 0;
    endProcessSession(compositor);
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        folder.clear();
    }
    xDisplay.clear();
    xAuthority.clear();
    bus.clear();
}

void HeadlessCompositor::send(const std::string& line) {
    const std::string text = line + "\n";
    // A client that has gone would raise SIGPIPE; the write fails instead.
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const bool sent = commands >= 0 && write(commands, text.data(), text.size()) ==
                                           static_cast<ssize_t>(text.size());
    if (!sent && errno == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_TRUE(sent) << name() << "'s input client did not take \"" << line
                      << "\": " << xdriver::readFile(input.stderrPath);
}

void HeadlessCompositor::movePointer(int x, int y) {
    send(moveLine(x, y));
    pointerX = x;
    pointerY = y;
    expectPointerOnX(connection, x, y, [&] { moveAgain(); });
}

// Out to the screen's corner and back, as a person moves the mouse again: the
// compositor may ignore a move to where its pointer already is, and KWin, once
// a window is restored, gives it the pointer only when the pointer enters it
// anew.
void HeadlessCompositor::moveAgain() {
    send("move 0 0");
    send(moveLine(pointerX, pointerY));
}

void HeadlessCompositor::pushButton(unsigned button, bool down) {
    ASSERT_TRUE(button >= 1 && button <= 3) << "no button " << button;
    pushSeenOnX(
        connection, pointerX, pointerY, button, down,
        [&](bool push) {
            send("button " + std::to_string(EVDEV_BUTTONS[button - 1]) + (push ? " 1" : " 0"));
        },
        [&] { moveAgain(); });
}

bool HeadlessCompositor::pressKeys(const std::vector<KeyCode>& keys, std::string& error) {
    if (keys.empty() || std::find(keys.begin(), keys.end(), 0) != keys.end()) {
        error = "the keyboard of " + name() + "'s Xwayland has no such key";
        return false;
    }
    for (const KeyCode key : keys)
        send("key " + std::to_string(key - EVDEV_OFFSET) + " 1");
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        send("key " + std::to_string(*key - EVDEV_OFFSET) + " 0");
    return true;
}

bool HeadlessCompositor::typeCharacter(char character) {
    const std::vector<KeyCode> keys = xdriver::keysForCharacter(connection, character);
    if (keys.empty()) return false;
    typeSeenOnX(connection, std::string("'") + character + "'",
                [&](std::string& error) { return pressKeys(keys, error); });
    return true;
}

// mutter and KWin alone show nothing beside a window to click: in a
// person's session their shell puts a window of the desktop's type under all
// others (GNOME's desktop icons, Plasma's desktop), and a click on it gives it
// the focus. This window stands in for it.
bool HeadlessCompositor::takeFocusAway(Window titled, Window client, std::string& error) {
    if (desktopWindow == 0) {
        const int screen = DefaultScreen(connection);
        desktopWindow = XCreateSimpleWindow(
            connection, DefaultRootWindow(connection), 0, 0, DisplayWidth(connection, screen),
            DisplayHeight(connection, screen), 0, 0, BlackPixel(connection, screen));
        const Atom desktopType = XInternAtom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        XChangeProperty(connection, desktopWindow,
                        XInternAtom(connection, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&desktopType), 1);
        XMapWindow(connection, desktopWindow);
        XSync(connection, False);
        if (!xdriver::waitUntil([&] { return xdriver::isViewable(connection, desktopWindow); })) {
            error = name() + " never showed a window of the desktop's type";
            return false;
        }
    }
    return Desktop::takeFocusAway(titled, client, error);
}

bool HeadlessCompositor::clickCloseButton(Window /*titled*/, Window client, std::string& error) {
    int x = 0;
    int y = 0;
    if (!xdriver::lastTitleButton(connection, client, x, y)) {
        error = name() + " has not framed the window";
        return false;
    }
    // The compositor takes the title bar's clicks: X sees none. mutter draws
    // its frames as X windows, so there X has the pointer first, as on the
    // window; KWin draws them itself, and X never has it there.
    send(moveLine(x, y));
    pointerX = x;
    pointerY = y;
    if (titleBarOnX()) expectPointerOnX(connection, x, y, [&] { moveAgain(); });
    send("button " + std::to_string(EVDEV_BUTTONS[0]) + " 1");
    send("button " + std::to_string(EVDEV_BUTTONS[0]) + " 0");
    return true;
}

bool HeadlessCompositor::pressCloseKeys(Window /*titled*/, Window client, std::string& error) {
    if (xdriver::activeWindow(connection) != client) {
        error = "Alt+F4 would go to another window than glsketch's";
        return false;
    }
    return pressKeys({XKeysymToKeycode(connection, XK_Alt_L), XKeysymToKeycode(connection, XK_F4)},
                     error);
}

// As the window's minimise button does: the client asks to be iconic.
bool HeadlessCompositor::minimise(Window /*titled*/, Window client, std::string& error) {
    if (XIconifyWindow(connection, client, DefaultScreen(connection)) != 0) {
        XSync(connection, False);
        return true;
    }
    error = "the request to minimise could not be sent";
    return false;
}

bool HeadlessCompositor::run(const std::vector<std::string>& program, bool asCompositor,
                             const std::string& label, std::string& error) {
    std::vector<std::string> words;
    if (asCompositor) words = asCompositorUser();
    words.insert(words.end(), program.begin(), program.end());
    // Each run's output replaces the last; a failure quotes what it said.
    return runToEnd(words, xDisplay, prefix + "." + label, environment(), error);
}

// ---- GNOME: mutter ---------------------------------------------------------------------

class Mutter final : public HeadlessCompositor {
  public:
    ~Mutter() override { Mutter::stop(); }
    std::string name() const override { return "mutter"; }

    // As a taskbar or pager does: mutter closes the window it is asked to
    // (_NET_CLOSE_WINDOW), which wmctrl asks.
    bool closeFromDesktop(Window /*titled*/, Window client, std::string& error) override {
        return run({"wmctrl", "-i", "-c", std::to_string(client)}, false, "wmctrl", error);
    }

  protected:
    Programs programs() const override {
        return {{"mutter", "mutter"}, {"python3", "python3-gi"}, {"wmctrl", "wmctrl"}};
    }
    bool prepare(std::string& error) override {
        return copyIn(GLSKETCH_MUTTER_REMOTE_DESKTOP, "bin/mutter_remote_desktop.py", error);
    }
    std::vector<std::string> command() const override {
        return {"mutter",
                "--wayland",
                "--headless",
                "--virtual-monitor",
                std::string(SCREEN_WIDTH) + "x" + SCREEN_HEIGHT,
                "--wayland-display=wayland-0"};
    }
    // Its log says which display Xwayland took; the key is beside the sockets.
    bool findXDisplay(std::string& display, std::string& authority) const override {
        const std::string log = compositorLog();
        const std::string said = "Using public X11 display ";
        const std::size_t at = log.find(said);
        if (at == std::string::npos) return false;
        display = log.substr(at + said.size(), log.find_first_of(",\n", at) - at - said.size());
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(runtime, failed)) {
            if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0)
                authority = entry.path().string();
        }
        return !authority.empty();
    }
    std::vector<std::string> inputClient() const override {
        return {"python3", folder + "/bin/mutter_remote_desktop.py"};
    }
    bool titleBarOnX() const override { return true; }
};

// ---- KDE Plasma: KWin ------------------------------------------------------------------

class KWin final : public HeadlessCompositor {
  public:
    ~KWin() override { KWin::stop(); }
    std::string name() const override { return "KWin"; }

    // KWin's own "Close Window" action (Alt+F4's, and its window menu's), on
    // the active window, through its global shortcuts on the session bus.
    bool closeFromDesktop(Window /*titled*/, Window client, std::string& error) override {
        if (xdriver::activeWindow(connection) != client) {
            error = "KWin's close action would go to another window than glsketch's";
            return false;
        }
        return invokeShortcut("Window Close", error);
    }

    // As Plasma's taskbar does: KWin itself minimises the window, and
    // restores and activates it.
    bool minimise(Window /*titled*/, Window client, std::string& error) override {
        return runScript("minimise", forWindow(client, "window.minimized = true;"), error);
    }
    bool restore(Window /*titled*/, Window client, std::string& error) override {
        return runScript(
            "restore",
            forWindow(client, "window.minimized = false; workspace.activeClient = window;"), error);
    }

  protected:
    Programs programs() const override {
        return {{"kwin_wayland", "kwin-wayland"}, {"gdbus", "libglib2.0-bin"}};
    }
    // kwin_wayland carries a file capability that a sandbox may not grant, and
    // then cannot start; a copy carries none.
    bool prepare(std::string& error) override {
        return copyIn(pathOf("kwin_wayland"), "bin/kwin_wayland", error) &&
               copyIn(GLSKETCH_KWIN_FAKE_INPUT, "bin/kwin_fake_input", error);
    }
    // One of KWin's global shortcuts, as its key would, through the session bus.
    bool invokeShortcut(const std::string& action, std::string& error) {
        return run({"gdbus", "call", "--session", "--dest", "org.kde.kglobalaccel", "--object-path",
                    "/component/kwin", "--method", "org.kde.kglobalaccel.Component.invokeShortcut",
                    action},
                   true, "kglobalaccel", error);
    }
    // KWin's script that does this to the X window.
    static std::string forWindow(Window client, const std::string& code) {
        return "for (const window of workspace.clientList()) {\n"
               "    if (window.windowId === " +
               std::to_string(client) + ") {\n        " + code + "\n    }\n}\n";
    }
    // Runs a KWin script once, through KWin's scripting on the session bus.
    bool runScript(const std::string& label, const std::string& code, std::string& error) {
        const std::string file = runtime + "/" + label + ".js";
        std::ofstream(file) << code;
        if (!run({"gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                  "/Scripting", "--method", "org.kde.kwin.Scripting.loadScript", file,
                  "glsketch-" + label + std::to_string(++scripts)},
                 true, "script", error))
            return false;
        return run({"gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                    "/Scripting", "--method", "org.kde.kwin.Scripting.start"},
                   true, "script", error);
    }
    int scripts = 0;

    std::vector<std::string> compositorEnvironment() const override {
        // The fake input protocol is offered only to clients KWin allows.
        return {"KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"};
    }
    // The idle screen lock starts a greeter that cannot run here, and after
    // it no input reaches a window.
    std::vector<std::string> command() const override {
        return {folder + "/bin/kwin_wayland",
                "--virtual",
                "--xwayland",
                "--no-lockscreen",
                "--width",
                SCREEN_WIDTH,
                "--height",
                SCREEN_HEIGHT,
                "--socket",
                "wayland-0",
                WRITE_DISPLAY};
    }
    bool findXDisplay(std::string& display, std::string& authority) const override {
        // Its Xwayland may need no key: then the line has none.
        std::istringstream written(xdriver::readFile(runtime + "/display"));
        if (!(written >> display)) return false;
        written >> authority;
        return true;
    }
    std::vector<std::string> inputClient() const override {
        return {folder + "/bin/kwin_fake_input"};
    }
    bool titleBarOnX() const override { return false; }
    std::string problemAfterStart() const override {
        if (compositorLog().find("Could not locate decoration plugin") != std::string::npos)
            return "KWin cannot frame windows: install the Debian package kwin-style-breeze "
                   "(./test.sh does so); it said: " +
                   compositorLog();
        return "";
    }
};

}  // namespace

std::unique_ptr<Desktop> makeMutter() {
    return std::make_unique<Mutter>();
}

std::unique_ptr<Desktop> makeKWin() {
    return std::make_unique<KWin>();
}

}  // namespace e2e
