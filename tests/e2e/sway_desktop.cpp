// sway, headless, with Xwayland: the desktop of a person in a Wayland session.
//
// sway refuses to run as root: it runs as the compositor's user
// (compositor_user.h: the caller, or nobody when the caller is root), in a
// folder made for it (home and runtime folder), and lets the caller's
// programs onto its Xwayland with xhost; everything else here runs as the
// caller. The pointer is a virtual one (hold_virtual_pointer) moved and
// clicked with the seat's cursor commands; keys come from wtype's virtual
// keyboard. Both reach the program
// through the compositor, as a person's mouse and keyboard do, never through
// XTest.

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "sway_desktop.h"

#include "compositor_user.h"
#include "xwayland.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace e2e {
namespace {

// sway's IPC: a magic string, the payload's length and the message type, then
// the payload (JSON for answers).
constexpr char IPC_MAGIC[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t RUN_COMMAND = 0;
constexpr std::uint32_t GET_TREE = 4;

// The virtual keyboard lives only while wtype runs: without a pause before
// and after the key, Xwayland may not yet have its keymap, or may see the
// keyboard go before the key.
constexpr const char* KEY_PAUSE_MS = "50";

int ignoreXError(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

// To a socket; if sway has gone, the call fails instead of raising SIGPIPE.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void terminate(xdriver::Process& process) {
    if (!xdriver::isRunning(process)) return;
    kill(process.pid, SIGTERM);
    if (!xdriver::waitForExit(process)) xdriver::killProcess(process);
}

class Sway final : public SwayDesktop {
  public:
    explicit Sway(bool floating) : floating(floating) {}
    ~Sway() override { Sway::stop(); }

    std::string name() const override { return "sway"; }
    std::string displayName() const override { return xDisplay; }

    bool start(const std::string& outputPrefix, std::string& error) override;
    void stop() override;

    void movePointer(int x, int y) override;
    void pressButton(unsigned button) override { pushButton(button, true); }
    void releaseButton(unsigned button) override { pushButton(button, false); }
    bool typeCharacter(char character) override;

    // Xwayland maps a window before sway shows it: until sway has taken the
    // window in, a click there would land on the desktop behind.
    bool findWindow(const std::string& title, Window& titled, Window& client) override {
        std::string ignored;
        return Desktop::findWindow(title, titled, client) &&
               command(criteria(titled) + " nop", ignored);
    }

    void resize(Window titled, Window /*client*/, int width, int height) override {
        // A person drags a floating window's edge; a tiled one takes the size
        // that the layout gives it, and sway says so.
        expectCommand(criteria(titled) + " resize set width " + std::to_string(width) +
                      " px height " + std::to_string(height) + " px");
    }
    bool closeFromDesktop(Window titled, Window /*client*/, std::string& error) override {
        return command(criteria(titled) + " kill", error);
    }

    bool command(const std::string& text, std::string& error) override;
    bool findNode(Window window, Node& node, std::string& error) override;

  private:
    // Selects the view of the X window; sway knows Xwayland views by it.
    static std::string criteria(Window window) { return "[id=" + std::to_string(window) + "]"; }

    void expectCommand(const std::string& text) {
        std::string error;
        EXPECT_TRUE(command(text, error)) << error;
    }
    void pushButton(unsigned button, bool down);
    std::string cursorAtPointer() const {
        return "seat seat0 cursor set " + std::to_string(pointerX) + " " + std::to_string(pointerY);
    }
    // The same move once more, as a person moves the mouse again.
    void moveAgain() {
        std::string ignored;
        command(cursorAtPointer(), ignored);
    }
    bool ask(std::uint32_t type, const std::string& payload, std::string& answer,
             std::string& error) const;
    // Runs a program, as sway's user or else as the caller, with the session's variables, and
    // waits for it to end with status 0; false, with what it said, otherwise.
    bool run(const std::vector<std::string>& program, bool asSwayUser, const std::string& label,
             std::string& error);
    std::vector<std::string> environment() const;
    bool prepareFolder(std::string& error);
    bool waitForSway(std::string& error);

    const bool floating;
    std::string prefix;  // for the logs of sway and of the programs run here
    std::string folder;  // removed by stop(): home/, run/ (XDG_RUNTIME_DIR)
    std::string runtime;
    std::string xDisplay;
    std::string waylandDisplay;
    std::string swaySocket;
    xdriver::Process sway;
    xdriver::Process pointerHolder;
    int pointerX = 0;  // where the pointer was last moved
    int pointerY = 0;
    int ipc = -1;
};

bool Sway::prepareFolder(std::string& error) {
    if (!makeCompositorFolder("glsketch-sway", folder, error)) {
        error = "cannot make a folder for sway: " + error;
        return false;
    }
    runtime = folder + "/run";
    const std::string home = folder + "/home";
    std::ofstream config;
    if (mkdir(runtime.c_str(), 0700) == 0 && mkdir(home.c_str(), 0755) == 0) {
        config.open(home + "/config");
        // A fixed output, as on a person's screen; Xwayland at once rather than
        // at the first X client; no borders, so a window's inside is its node.
        config << "output HEADLESS-1 mode 1280x1024 position 0 0 scale 1\n"
               << "xwayland force\n"
               << "default_border none\n"
               << "default_floating_border none\n"
               // A key is pressed and released at once; only a machine that
               // stalls between the two would make Xwayland repeat it.
               << "input type:keyboard repeat_delay 10000\n";
        // freeglut sets no WM_CLASS: the title is what a rule can match.
        if (floating)
            config << "for_window [title=\"^OpenGL Sample  -- Quenlow$\"] floating enable\n";
        config << "exec sh -c 'echo $DISPLAY > $XDG_RUNTIME_DIR/display.new && "
                  "mv $XDG_RUNTIME_DIR/display.new $XDG_RUNTIME_DIR/display'\n";
        config.close();
    }
    if (!config) {
        error = "cannot write sway's configuration in " + folder + ": " + std::strerror(errno);
        return false;
    }
    return handOverFolder(folder, error);
}

std::vector<std::string> Sway::environment() const {
    std::vector<std::string> variables = {"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + runtime};
    if (!waylandDisplay.empty()) variables.push_back("WAYLAND_DISPLAY=" + waylandDisplay);
    if (!swaySocket.empty()) variables.push_back("SWAYSOCK=" + swaySocket);
    return variables;
}

bool Sway::start(const std::string& outputPrefix, std::string& error) {
    prefix = outputPrefix;
    error = missingProgram("sway", {{"sway", "sway"},
                                    {"Xwayland", "xwayland"},
                                    {"wtype", "wtype"},
                                    {"xhost", "x11-xserver-utils"},
                                    {"jq", "jq"},
                                    {"setsid", "util-linux"}});
    if (!error.empty()) return false;
    if (compositorIsAnotherUser() && !onPath("setpriv")) {
        error = "sway cannot start: setpriv is missing; install the Debian package util-linux";
        return false;
    }
    if (!prepareFolder(error)) return false;

    // A clean environment, and a session of its own, so that whatever sway
    // starts (Xwayland, through a double fork) can be found and ended.
    const char* path = std::getenv("PATH");
    std::vector<std::string> words = {"env",
                                      "-i",
                                      "PATH=" +
                                          std::string(path != nullptr ? path : "/usr/bin:/bin"),
                                      "WLR_BACKENDS=headless",
                                      "WLR_RENDERER=pixman",
                                      "WLR_LIBINPUT_NO_DEVICES=1"};
    const std::vector<std::string> variables = environment();
    words.insert(words.end(), variables.begin(), variables.end());
    words.emplace_back("setsid");
    const std::vector<std::string> user = asCompositorUser();
    words.insert(words.end(), user.begin(), user.end());
    words.insert(words.end(), {"sway", "-c", folder + "/home/config"});
    if (!xdriver::startCommand(sway, words, "", prefix + ".sway", error)) {
        error = "sway cannot start: " + error;
        return false;
    }
    if (!waitForSway(error)) return false;

    // Xwayland takes only its user's clients until that user lets others in;
    // xhost's first success also says that Xwayland answers.
    std::string refused;
    const bool allowed = xdriver::waitUntil(
        [&] {
            return run({"xhost", "+SI:localuser:" + callerName()}, true, "xhost", refused) ||
                   !xdriver::isRunning(sway);
        },
        xdriver::STARTUP_BOUND);
    if (!allowed || !xdriver::isRunning(sway)) {
        error = "sway's Xwayland on " + xDisplay + " never let " + callerName() +
                "'s programs in: " + refused + "; sway said: " + xdriver::readFile(sway.stderrPath);
        return false;
    }
    XSetErrorHandler(ignoreXError);
    connection = XOpenDisplay(xDisplay.c_str());
    if (connection == nullptr) {
        error = "cannot connect to sway's Xwayland " + xDisplay;
        return false;
    }

    // Until a pointer device is on the seat, the cursor commands do nothing.
    if (!xdriver::startCommand(pointerHolder, {GLSKETCH_HOLD_VIRTUAL_POINTER}, xDisplay,
                               prefix + ".pointer", error, environment())) {
        return false;
    }
    const bool ready = xdriver::waitUntil([&] {
        return xdriver::readFile(pointerHolder.stdoutPath) == "ready\n" ||
               !xdriver::isRunning(pointerHolder);
    });
    if (!ready || !xdriver::isRunning(pointerHolder)) {
        error =
            "sway's seat got no virtual pointer: " + xdriver::readFile(pointerHolder.stderrPath);
        return false;
    }
    return true;
}

bool Sway::waitForSway(std::string& error) {
    // The exec line writes the X display's name once sway has made it; the
    // sockets are there by then.
    const bool up = xdriver::waitUntil(
        [&] {
            return !xdriver::isRunning(sway) || !xdriver::readFile(runtime + "/display").empty();
        },
        xdriver::STARTUP_BOUND);
    if (!up || !xdriver::isRunning(sway)) {
        std::string said = xdriver::readFile(sway.stderrPath);
        error = "sway did not come up (" +
                (xdriver::isRunning(sway) ? std::string("still starting")
                                          : xdriver::describeStatus(sway.status)) +
                "); it said: " + said;
        return false;
    }
    xDisplay = xdriver::readFile(runtime + "/display");
    xDisplay.erase(xDisplay.find_last_not_of('\n') + 1);
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, failed)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("wayland-", 0) == 0 && entry.is_socket()) waylandDisplay = file;
        if (file.rfind("sway-ipc.", 0) == 0 && entry.is_socket())
            swaySocket = entry.path().string();
    }
    if (waylandDisplay.empty() || swaySocket.empty()) {
        error = "sway made no Wayland or IPC socket in " + runtime;
        return false;
    }
    ipc = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, swaySocket.c_str(), sizeof address.sun_path - 1);
    if (ipc < 0 || connect(ipc, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot connect to sway's socket " + swaySocket + ": " + std::strerror(errno);
        return false;
    }
    // An answer that never comes fails the call instead of hanging the test.
    const auto bound = xdriver::scaled(xdriver::DEFAULT_BOUND);
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(bound.count() / 1000);
    timeout.tv_usec = static_cast<suseconds_t>(bound.count() % 1000 * 1000);
    setsockopt(ipc, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return true;
}

void Sway::stop() {
    terminate(pointerHolder);
    if (ipc >= 0) close(ipc);
    ipc = -1;
    disconnect();
    // Xwayland, double-forked by sway, stays in sway's session.
    endProcessSession(sway);
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        folder.clear();
    }
}

// Like XTest's calls, each returns once the X server has the input: a
// program's next look at the pointer or the buttons then sees it.
void Sway::movePointer(int x, int y) {
    pointerX = x;
    pointerY = y;
    expectCommand(cursorAtPointer());
    expectPointerOnX(connection, x, y, [&] { moveAgain(); });
}

void Sway::pushButton(unsigned button, bool down) {
    pushSeenOnX(
        connection, pointerX, pointerY, button, down,
        [&](bool push) {
            expectCommand(std::string("seat seat0 cursor ") + (push ? "press" : "release") +
                          " button" + std::to_string(button));
        },
        [&] { moveAgain(); });
}

bool Sway::ask(std::uint32_t type, const std::string& payload, std::string& answer,
               std::string& error) const {
    if (ipc < 0) {
        error = "sway is not running";
        return false;
    }
    std::string message(IPC_MAGIC, sizeof IPC_MAGIC);
    const std::uint32_t header[2] = {static_cast<std::uint32_t>(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message += payload;
    char head[sizeof IPC_MAGIC + sizeof header];
    std::uint32_t answered[2] = {0, 0};
    if (!sendAll(ipc, message.data(), message.size()) || !readAll(ipc, head, sizeof head)) {
        error = "sway did not answer \"" + payload + "\": " + std::strerror(errno);
        return false;
    }
    std::memcpy(answered, head + sizeof IPC_MAGIC, sizeof answered);
    answer.assign(answered[0], '\0');
    if (!readAll(ipc, answer.data(), answer.size())) {
        error = "sway's answer to \"" + payload + "\" broke off";
        return false;
    }
    return true;
}

bool Sway::command(const std::string& text, std::string& error) {
    std::string answer;
    if (!ask(RUN_COMMAND, text, answer, error)) return false;
    // One result per command: [{"success": true}], or false with an "error".
    if (answer.find("\"success\": false") == std::string::npos &&
        answer.find("\"success\": true") != std::string::npos)
        return true;
    error = "sway refused \"" + text + "\": " + answer;
    return false;
}

bool Sway::findNode(Window window, Node& node, std::string& error) {
    std::string tree;
    if (!ask(GET_TREE, "", tree, error)) return false;
    // The last tree read is kept beside the test's other output.
    const std::string treePath = prefix + ".tree.json";
    std::ofstream(treePath) << tree;
    xdriver::Process jq;
    const std::string select = ".. | objects | select(.window? == " + std::to_string(window) +
                               ") | \"\\(.type) \\(.rect.x) \\(.rect.y) \\(.rect.width) "
                               "\\(.rect.height)\"";
    if (!xdriver::startCommand(jq, {"jq", "-r", select, treePath}, xDisplay, prefix + ".tree.jq",
                               error)) {
        return false;
    }
    if (!xdriver::waitForExit(jq) || jq.status != 0) {
        xdriver::killProcess(jq);
        error =
            "jq could not read sway's tree " + treePath + ": " + xdriver::readFile(jq.stderrPath);
        return false;
    }
    std::istringstream found(xdriver::readFile(jq.stdoutPath));
    if (!(found >> node.type >> node.rect.x >> node.rect.y >> node.rect.width >>
          node.rect.height)) {
        error = "sway's tree " + treePath + " shows no X window " + std::to_string(window);
        return false;
    }
    return true;
}

bool Sway::run(const std::vector<std::string>& program, bool asSwayUser, const std::string& label,
               std::string& error) {
    std::vector<std::string> words;
    if (asSwayUser) words = asCompositorUser();
    words.insert(words.end(), program.begin(), program.end());
    // Each run's output replaces the last; a failure quotes what it said.
    return runToEnd(words, xDisplay, prefix + "." + label, environment(), error);
}

bool Sway::typeCharacter(char character) {
    if (character < ' ' || character > '~') return false;
    std::vector<std::string> wtype = {"wtype", "-s", KEY_PAUSE_MS};
    // wtype would read a leading '-' as an option; the key has a name too.
    if (character == '-') {
        wtype.insert(wtype.end(), {"-k", "minus"});
    } else {
        wtype.emplace_back(1, character);
    }
    wtype.insert(wtype.end(), {"-s", KEY_PAUSE_MS});

    // wtype's keyboard lives only while it runs, and on a loaded machine
    // Xwayland sometimes sees it go before its key.
    typeSeenOnX(connection, std::string("'") + character + "'",
                [&](std::string& error) { return run(wtype, false, "wtype", error); });
    return true;
}

}  // namespace

std::unique_ptr<Desktop> makeSway(bool floating) {
    return std::make_unique<Sway>(floating);
}

}  // namespace e2e
