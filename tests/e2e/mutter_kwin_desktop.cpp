// GNOME's compositor (mutter) and KDE's (KWin), headless, with Xwayland: the
// desktops of most people's Wayland sessions.
//
// Each is started, reached and ended as every compositor is
// (xwayland_compositor.h). What the two share beyond that is FramingCompositor:
// each runs inside a D-Bus bus of its own (dbus-run-session), whose address
// reaches the programs that talk to it; the pointer and keys reach the program
// through the compositor, as a person's do, never through XTest: a client run
// as the compositor's user takes commands on a pipe and hands them to
// mutter's RemoteDesktop D-Bus API (mutter_remote_desktop.py) or to KWin's
// fake input protocol (kwin_fake_input). Both frame the window as an X11
// window manager does, and take EWMH requests to maximise, minimise and
// activate it as from a taskbar. Start reading at FramingCompositor.

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "desktop.h"

#include "compositor_user.h"
#include "xwayland.h"
#include "xwayland_compositor.h"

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

class FramingCompositor : public XwaylandCompositor {
  public:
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
    FramingCompositor() { waylandDisplay = "wayland-0"; }
    ~FramingCompositor() override = default;

    // ---- What differs between the two ---------------------------------------------
    // Fills bin/ and home/ before the compositor starts.
    virtual bool prepareOwn(std::string& error) = 0;
    // Runs the compositor, from its home, inside its bus.
    virtual std::vector<std::string> compositorCommand() const = 0;
    // The X display of its Xwayland, and the file with the key to it (empty
    // when it needs none), once they are known; false until then.
    virtual bool findDisplayAndKey(std::string& display, std::string& authority) const = 0;
    // The input client, as the compositor's user; it reads commands on its
    // standard input (move X Y, button CODE 1|0, key CODE 1|0).
    virtual std::vector<std::string> inputClient() const = 0;
    // Whether X has the pointer over the window's title bar.
    virtual bool titleBarOnX() const = 0;

    // Copies an executable into the compositor's folder: the copy is the
    // compositor user's to run, wherever the caller's files are.
    bool copyIn(const std::string& from, const std::string& to, std::string& error) const;

  private:
    bool prepare(std::string& error) final;
    std::vector<std::string> commandLine() const final;
    std::vector<std::string> reachVariables() const final;
    bool findXDisplay() final;
    bool startInput(std::string& error) final;
    void endInput() final;
    void sendMove(int x, int y) final { send(moveLine(x, y)); }
    void sendButton(unsigned button, bool down) final {
        send("button " + std::to_string(EVDEV_BUTTONS[button - 1]) + (down ? " 1" : " 0"));
    }
    void moveAgain() final;
    bool canType(char character) const final {
        return !xdriver::keysForCharacter(connection, character).empty();
    }
    bool sendCharacter(char character, std::string& error) final {
        return pressKeys(xdriver::keysForCharacter(connection, character), error);
    }

    // Sends one line to the input client; a failure of the test when it cannot.
    void send(const std::string& line);
    static std::string moveLine(int x, int y) {
        return "move " + std::to_string(x) + " " + std::to_string(y);
    }
    // Presses the keys (X's key codes) in order and releases them in reverse.
    bool pressKeys(const std::vector<KeyCode>& keys, std::string& error);

    std::string bus;  // the address of the compositor's bus
    xdriver::Process input;
    Window desktopWindow = 0;  // made by takeFocusAway
    int commands = -1;         // the input client's standard input
};

bool FramingCompositor::copyIn(const std::string& from, const std::string& to,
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

bool FramingCompositor::prepare(std::string& error) {
    if (mkdir((folder + "/bin").c_str(), 0755) != 0 ||
        mkfifo((runtime + "/input").c_str(), 0600) != 0) {
        error = "cannot fill " + name() + "'s folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return prepareOwn(error);
}

std::vector<std::string> FramingCompositor::commandLine() const {
    std::vector<std::string> words = {"dbus-run-session", "--", "sh", "-c",
                                      WRITE_BUS_THEN_RUN, "sh"};
    const std::vector<std::string> own = compositorCommand();
    words.insert(words.end(), own.begin(), own.end());
    return words;
}

std::vector<std::string> FramingCompositor::reachVariables() const {
    if (bus.empty()) return {};
    return {"DBUS_SESSION_BUS_ADDRESS=" + bus};
}

bool FramingCompositor::findXDisplay() {
    std::string address = xdriver::readFile(runtime + "/bus");
    address.erase(address.find_last_not_of('\n') + 1);
    if (address.empty() || !findDisplayAndKey(xDisplay, xAuthority)) return false;
    bus = address;
    return true;
}

bool FramingCompositor::startInput(std::string& error) {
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
    const bool listening =
        opened && commands >= 0 && xdriver::waitUntil([&] {
            return xdriver::readFile(input.stdoutPath) == "ready\n" || !xdriver::isRunning(input);
        });
    if (!listening || !xdriver::isRunning(input)) {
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

void FramingCompositor::endInput() {
    if (commands >= 0) close(commands);
    commands = -1;
    // The client ends at the end of its input, or with the compositor.
    if (input.pid > 0 && !xdriver::waitForExit(input, xdriver::Milliseconds{2000}))
        xdriver::killProcess(input);
    input = xdriver::Process{};
    desktopWindow = 0;  // goes with the desktop's connection
    bus.clear();
}

void FramingCompositor::send(const std::string& line) {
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

// Out to the screen's corner and back: the compositor may ignore a move to
// where its pointer already is, and KWin, once a window is restored, gives it
// the pointer only when the pointer enters it anew.
void FramingCompositor::moveAgain() {
    send("move 0 0");
    send(moveLine(pointerX, pointerY));
}

bool FramingCompositor::pressKeys(const std::vector<KeyCode>& keys, std::string& error) {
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

// mutter and KWin alone show nothing beside a window to click: in a
// person's session their shell puts a window of the desktop's type under all
// others (GNOME's desktop icons, Plasma's desktop), and a click on it gives it
// the focus. This window stands in for it.
bool FramingCompositor::takeFocusAway(Window titled, Window client, std::string& error) {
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

bool FramingCompositor::clickCloseButton(Window /*titled*/, Window client, std::string& error) {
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

bool FramingCompositor::pressCloseKeys(Window /*titled*/, Window client, std::string& error) {
    if (xdriver::activeWindow(connection) != client) {
        error = "Alt+F4 would go to another window than glsketch's";
        return false;
    }
    return pressKeys({XKeysymToKeycode(connection, XK_Alt_L), XKeysymToKeycode(connection, XK_F4)},
                     error);
}

// As the window's minimise button does: the client asks to be iconic.
bool FramingCompositor::minimise(Window /*titled*/, Window client, std::string& error) {
    if (XIconifyWindow(connection, client, DefaultScreen(connection)) != 0) {
        XSync(connection, False);
        return true;
    }
    error = "the request to minimise could not be sent";
    return false;
}

// ---- GNOME: mutter ---------------------------------------------------------------------

class Mutter final : public FramingCompositor {
  public:
    ~Mutter() override { Mutter::stop(); }
    std::string name() const override { return "mutter"; }

    // As a taskbar or pager does: mutter closes the window it is asked to
    // (_NET_CLOSE_WINDOW), which wmctrl asks.
    bool closeFromDesktop(Window /*titled*/, Window client, std::string& error) override {
        return run({"wmctrl", "-i", "-c", std::to_string(client)}, false, "wmctrl", error);
    }

  private:
    bool prepareOwn(std::string& error) override {
        return copyIn(GLSKETCH_MUTTER_REMOTE_DESKTOP, "bin/mutter_remote_desktop.py", error);
    }
    std::vector<std::string> compositorCommand() const override {
        return {"mutter",
                "--wayland",
                "--headless",
                "--virtual-monitor",
                std::string(SCREEN_WIDTH) + "x" + SCREEN_HEIGHT,
                "--wayland-display=wayland-0"};
    }
    // Its log says which display Xwayland took; the key is beside the sockets.
    bool findDisplayAndKey(std::string& display, std::string& authority) const override {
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

class KWin final : public FramingCompositor {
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

  private:
    // kwin_wayland carries a file capability that a sandbox may not grant, and
    // then cannot start; a copy carries none.
    bool prepareOwn(std::string& error) override {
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
    std::vector<std::string> compositorCommand() const override {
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
    bool findDisplayAndKey(std::string& display, std::string& authority) const override {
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
    bool ready(std::string& error) override {
        if (compositorLog().find("Could not locate decoration plugin") == std::string::npos)
            return true;
        error =
            "KWin cannot frame windows: it found no decoration plugin; it said: " + compositorLog();
        return false;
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
