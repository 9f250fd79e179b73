// sway, headless, with Xwayland: the desktop of a person in a Wayland session.
//
// Started, reached and ended as every compositor is (xwayland_compositor.h);
// sway refuses to run as root, so the compositor's user is what it needs.
// Here: its configuration, its IPC, and its input. The pointer is a virtual
// one (hold_virtual_pointer) moved and clicked with the seat's cursor
// commands; keys come from wtype's virtual keyboard. Both reach the program
// through the compositor, as a person's mouse and keyboard do, never through
// XTest.

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "sway_desktop.h"

#include "xwayland.h"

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

// Selects the view of the X window; sway knows Xwayland views by it.
std::string criteria(Window window) {
    return "[id=" + std::to_string(window) + "]";
}

}  // namespace

bool SwayDesktop::findWindow(const std::string& title, Window& titled, Window& client) {
    std::string ignored;
    return Desktop::findWindow(title, titled, client) &&
           command(criteria(titled) + " nop", ignored);
}

void SwayDesktop::resize(Window titled, Window /*client*/, int width, int height) {
    // A person drags a floating window's edge; a tiled one takes the size
    // that the layout gives it, and sway says so.
    expectCommand(criteria(titled) + " resize set width " + std::to_string(width) + " px height " +
                  std::to_string(height) + " px");
}

bool SwayDesktop::closeFromDesktop(Window titled, Window /*client*/, std::string& error) {
    return command(criteria(titled) + " kill", error);
}

void SwayDesktop::expectCommand(const std::string& text) {
    std::string error;
    EXPECT_TRUE(command(text, error)) << error;
}

bool SwayDesktop::prepare(std::string& error) {
    std::ofstream config(folder + "/home/config");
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
    if (floating) config << "for_window [title=\"^OpenGL Sample  -- Quenlow$\"] floating enable\n";
    config << "exec sh -c 'echo $DISPLAY > $XDG_RUNTIME_DIR/display.new && "
              "mv $XDG_RUNTIME_DIR/display.new $XDG_RUNTIME_DIR/display'\n";
    config.close();
    if (!config) {
        error = "cannot write sway's configuration in " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::string> SwayDesktop::commandLine() const {
    return {"sway", "-c", folder + "/home/config"};
}

std::vector<std::string> SwayDesktop::compositorEnvironment() const {
    return {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
}

std::vector<std::string> SwayDesktop::reachVariables() const {
    if (swaySocket.empty()) return {};
    return {"SWAYSOCK=" + swaySocket};
}

// The exec line writes the X display's name once sway has made it; the
// sockets are there by then.
bool SwayDesktop::findXDisplay() {
    std::string written = xdriver::readFile(runtime + "/display");
    written.erase(written.find_last_not_of('\n') + 1);
    if (written.empty()) return false;
    xDisplay = written;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, failed)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("wayland-", 0) == 0 && entry.is_socket()) waylandDisplay = file;
        if (file.rfind("sway-ipc.", 0) == 0 && entry.is_socket())
            swaySocket = entry.path().string();
    }
    return true;
}

bool SwayDesktop::ready(std::string& error) {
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

// Until a pointer device is on the seat, the cursor commands do nothing.
bool SwayDesktop::startInput(std::string& error) {
    if (!xdriver::startCommand(pointerHolder, {GLSKETCH_HOLD_VIRTUAL_POINTER}, xDisplay,
                               prefix + ".pointer", error, environment())) {
        return false;
    }
    const bool held = xdriver::waitUntil([&] {
        return xdriver::readFile(pointerHolder.stdoutPath) == "ready\n" ||
               !xdriver::isRunning(pointerHolder);
    });
    if (!held || !xdriver::isRunning(pointerHolder)) {
        error =
            "sway's seat got no virtual pointer: " + xdriver::readFile(pointerHolder.stderrPath);
        return false;
    }
    return true;
}

void SwayDesktop::endInput() {
    terminate(pointerHolder);
    if (ipc >= 0) close(ipc);
    ipc = -1;
    swaySocket.clear();
    waylandDisplay.clear();
}

// Like XTest's calls, each returns once the X server has the input (the base
// waits for it): a program's next look at the pointer or the buttons sees it.
void SwayDesktop::sendMove(int x, int y) {
    expectCommand("seat seat0 cursor set " + std::to_string(x) + " " + std::to_string(y));
}

void SwayDesktop::sendButton(unsigned button, bool down) {
    expectCommand(std::string("seat seat0 cursor ") + (down ? "press" : "release") + " button" +
                  std::to_string(button));
}

bool SwayDesktop::ask(std::uint32_t type, const std::string& payload, std::string& answer,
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

bool SwayDesktop::command(const std::string& text, std::string& error) {
    std::string answer;
    if (!ask(RUN_COMMAND, text, answer, error)) return false;
    // One result per command: [{"success": true}], or false with an "error".
    if (answer.find("\"success\": false") == std::string::npos &&
        answer.find("\"success\": true") != std::string::npos)
        return true;
    error = "sway refused \"" + text + "\": " + answer;
    return false;
}

bool SwayDesktop::findNode(Window window, Node& node, std::string& error) {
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

bool SwayDesktop::canType(char character) const {
    return character >= ' ' && character <= '~';
}

bool SwayDesktop::sendCharacter(char character, std::string& error) {
    std::vector<std::string> wtype = {"wtype", "-s", KEY_PAUSE_MS};
    // wtype would read a leading '-' as an option; the key has a name too.
    if (character == '-') {
        wtype.insert(wtype.end(), {"-k", "minus"});
    } else {
        wtype.emplace_back(1, character);
    }
    wtype.insert(wtype.end(), {"-s", KEY_PAUSE_MS});
    // wtype's keyboard lives only while it runs, and on a loaded machine
    // Xwayland sometimes sees it go before its key: the base types again.
    return run(wtype, false, "wtype", error);
}

std::unique_ptr<Desktop> makeSway(bool floating) {
    return std::make_unique<SwayDesktop>(floating);
}

}  // namespace e2e
