// Xvfb and openbox, started and ended by PID; xserver.h says how.
#include "xserver.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "xwindows.h"

namespace xdriver {

// ---- The X server ----------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// Where X servers reserve their display numbers and put their sockets.
constexpr const char* LOCK_FOLDER = "/tmp";
constexpr const char* SOCKET_FOLDER = "/tmp/.X11-unix";

// Xvfb normally answers within a second; it gets longer on a loaded machine.
constexpr Milliseconds SERVER_START_BOUND{30000};

// Reads the display number that "Xvfb -displayfd" writes, with its newline,
// once it accepts connections; empty when it ends first or the bound passes.
std::string readDisplayNumber(int fd) {
    std::string number;
    const Clock::time_point deadline = Clock::now() + scaled(SERVER_START_BOUND);
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) continue;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server ended without naming a display
        if (c == '\n') return number;
        number += c;
    }
    return "";
}

// Whether a server listens on the Unix socket at path.
bool listenedOn(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // cannot tell: leave the socket alone
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // NOLINTNEXTLINE(*-reinterpret-cast): the socket API takes every address so
    const auto* any = reinterpret_cast<const sockaddr*>(&address);
    const bool refused = connect(fd, any, sizeof address) != 0 && errno == ECONNREFUSED;
    close(fd);
    return !refused;
}

// The number that the text holds, with blanks after it; -1 when it holds
// none.
long numberIn(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    while (*end == ' ' || *end == '\n')
        ++end;
    return end == text.c_str() || *end != '\0' || errno != 0 || value < 0 ? -1 : value;
}

// What a server ending by itself removes, once it has been killed instead:
// its socket, while no server listens there, and its lock file, while the lock
// names it. (Xvfb makes no lock file when it picks its display with
// -displayfd; another X server there might.)
void removeLeftovers(const std::string& name, pid_t pid) {
    const long number = displayNumber(name);
    if (number < 0) return;
    if (!listenedOn(socketOf(number))) unlink(socketOf(number).c_str());
    if (lockHolder(number) == pid) unlink(lockFileOf(number).c_str());
}

// Ends the server with signal and reaps it, waiting within the bound (for
// SIGKILL, as long as it takes); true when it ended so.
bool endServer(pid_t pid, int signal) {
    kill(pid, signal);
    if (signal == SIGKILL) return waitpid(pid, nullptr, 0) == pid;
    return waitUntil([&] { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

long displayNumber(const std::string& name) {
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos) return -1;
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.find_first_not_of("0123456789") != std::string::npos) return -1;
    return numberIn(number);
}

std::vector<long> lockedDisplays() {
    std::vector<long> displays;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(LOCK_FOLDER, failed)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(".X", 0) != 0 || file.size() <= 7 ||
            file.compare(file.size() - 5, 5, "-lock") != 0)
            continue;
        const std::string number = file.substr(2, file.size() - 7);
        if (number.find_first_not_of("0123456789") == std::string::npos)
            displays.push_back(numberIn(number));
    }
    return displays;
}

pid_t lockHolder(long display) {
    return static_cast<pid_t>(numberIn(readFile(lockFileOf(display))));
}

std::string lockFileOf(long display) {
    return std::string(LOCK_FOLDER) + "/.X" + std::to_string(display) + "-lock";
}

std::string socketOf(long display) {
    return std::string(SOCKET_FOLDER) + "/X" + std::to_string(display);
}

bool startXServer(XServer& server, const std::string& logPath, std::string& error) {
    int displayFds[2];
    if (pipe2(displayFds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        error = "cannot write " + logPath + ": " + std::strerror(errno);
        close(displayFds[0]);
        close(displayFds[1]);
        return false;
    }
    // "+bs" makes backing store available, for keepContentsWhenCovered.
    const std::vector<std::string> command = {
        "Xvfb",      "-displayfd", std::to_string(displayFds[1]),
        "-screen",   "0",          "1280x1024x24",
        "-nolisten", "tcp",        "+bs"};
    ChildSetup setup;
    setup.out = log;
    setup.err = log;
    setup.inherited = displayFds[1];  // where the server writes its display number
    setup.endsWithCaller = true;
    const pid_t pid = startChild(command, environmentWith({}), setup, error);
    close(displayFds[1]);
    close(log);
    if (pid < 0) {
        close(displayFds[0]);
        error = "the X server did not start: " + error;
        return false;
    }
    const std::string number = readDisplayNumber(displayFds[0]);
    close(displayFds[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        error = "Xvfb did not start; its log " + logPath + " says: " + readFile(logPath);
        return false;
    }
    server.pid = pid;
    server.name = ":" + number;
    return true;
}

void stopXServer(XServer& server) {
    if (server.pid <= 0) return;
    if (!endServer(server.pid, SIGTERM)) killXServer(server);
    server.pid = -1;
}

void killXServer(XServer& server) {
    if (server.pid <= 0) return;
    endServer(server.pid, SIGKILL);
    removeLeftovers(server.name, server.pid);
    server.pid = -1;
}

int ignoreXError(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

Display* connectToServer(const XServer& server, std::string& error) {
    XSetErrorHandler(ignoreXError);
    Display* display = XOpenDisplay(server.name.c_str());
    if (display == nullptr) {
        error = "cannot connect to the X server " + server.name;
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == False) {
        XCloseDisplay(display);
        error = "the X server " + server.name + " lacks the XTEST extension";
        return nullptr;
    }
    return display;
}

// ---- A window manager ------------------------------------------------------

bool startWindowManager(WindowManager& manager, Display* display, const XServer& server,
                        const std::string& outputPrefix, std::string& error) {
    // Afresh each time: an earlier run, ended before it could remove it, may
    // have left it with its "started" in it.
    const std::string folder = outputPrefix + ".home";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!makeDirectories(folder)) {
        error = "cannot make a home folder for the window manager: " + folder;
        return false;
    }
    manager.home = folder;
    const std::vector<std::string> environment = {
        "HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/.config",
        "XDG_CACHE_HOME=" + folder + "/.cache", "XDG_DATA_HOME=" + folder + "/.local/share"};
    // openbox takes the screen (and names its check window on the root) well
    // before it has started: while it looks over the windows already there,
    // it moves the events waiting for it into a queue of its own, and then
    // waits for the next event to come before it reads that queue. A window
    // mapped then stays unmapped until something else happens on the
    // display. So the tests wait for openbox's own word that it has started:
    // the command it runs then makes a file.
    const std::string started = folder + "/started";
    if (!startCommand(manager.process, {"openbox", "--startup", "touch '" + started + "'"},
                      server.name, outputPrefix, error, environment)) {
        error = "the window manager did not start: " + error;
        return false;
    }
    const bool managing = waitUntil([&] {
        return (std::filesystem::exists(started) && windowManagerManages(display)) ||
               !isRunning(manager.process);
    });
    if (managing && isRunning(manager.process)) return true;
    error = "openbox did not take the screen " + server.name + " (" +
            (isRunning(manager.process) ? std::string("still starting")
                                        : describeStatus(manager.process.status)) +
            "); it said: " + readFile(manager.process.stderrPath);
    return false;
}

void stopWindowManager(WindowManager& manager) {
    if (isRunning(manager.process)) {
        kill(manager.process.pid, SIGTERM);
        if (!waitForExit(manager.process)) killProcess(manager.process);
    }
    if (!manager.home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(manager.home, ignored);
        manager.home.clear();
    }
}

}  // namespace xdriver
