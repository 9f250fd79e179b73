// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "xwayland_compositor.h"

#include "compositor_user.h"
#include "xwayland.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

// The compositors started and not yet stopped.
std::set<XwaylandCompositor*>& running() {
    static std::set<XwaylandCompositor*> compositors;
    return compositors;
}

}  // namespace

void XwaylandCompositor::endAllAtExit() {
    for (XwaylandCompositor* left : std::set<XwaylandCompositor*>(running())) {
        // Its connection may be the one that broke: closing it would be
        // another I/O error, and the process ends anyway.
        left->connection = nullptr;
        left->stop();
    }
}

std::vector<std::string> XwaylandCompositor::environment() const {
    std::vector<std::string> variables = {"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + runtime};
    if (!waylandDisplay.empty()) variables.push_back("WAYLAND_DISPLAY=" + waylandDisplay);
    if (!xAuthority.empty()) variables.push_back("XAUTHORITY=" + xAuthority);
    const std::vector<std::string> reach = reachVariables();
    variables.insert(variables.end(), reach.begin(), reach.end());
    return variables;
}

bool XwaylandCompositor::makeFolder(std::string& error) {
    if (!makeCompositorFolder("glsketch-" + name(), folder, error)) {
        error = "cannot make a folder for " + name() + ": " + error;
        return false;
    }
    runtime = folder + "/run";
    if (mkdir(runtime.c_str(), 0700) != 0 || mkdir((folder + "/home").c_str(), 0755) != 0) {
        error = "cannot fill " + name() + "'s folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return prepare(error) && handOverFolder(folder, error);
}

bool XwaylandCompositor::start(const std::string& outputPrefix, std::string& error) {
    prefix = outputPrefix;
    running().insert(this);
    static const bool endedAtExit = std::atexit(endAllAtExit) == 0;
    static_cast<void>(endedAtExit);
    if (!makeFolder(error)) return false;

    // A clean environment, and a process session of its own.
    const char* path = std::getenv("PATH");
    std::vector<std::string> words = {
        "env", "-i", "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin")};
    const std::vector<std::string> variables = environment();
    words.insert(words.end(), variables.begin(), variables.end());
    const std::vector<std::string> own = compositorEnvironment();
    words.insert(words.end(), own.begin(), own.end());
    words.emplace_back("setsid");
    const std::vector<std::string> user = asCompositorUser();
    words.insert(words.end(), user.begin(), user.end());
    const std::vector<std::string> started = commandLine();
    words.insert(words.end(), started.begin(), started.end());
    if (!xdriver::startCommand(compositor, words, "", prefix + "." + name(), error)) {
        error = name() + " cannot start: " + error;
        return false;
    }
    if (!waitForXwayland(error) || !letCallerIn(error) || !ready(error)) return false;
    XSetErrorHandler(xdriver::ignoreXError);
    connection = XOpenDisplay(xDisplay.c_str());
    if (connection == nullptr) {
        error = "cannot connect to " + name() + "'s Xwayland " + xDisplay;
        return false;
    }
    return startInput(error);
}

bool XwaylandCompositor::waitForXwayland(std::string& error) {
    const bool up = xdriver::waitUntil(
        [&] {
            noteServers();
            return !compositorRunning() || findXDisplay();
        },
        xdriver::STARTUP_BOUND);
    if (up && compositorRunning()) return true;
    error = name() + " did not bring up Xwayland (" +
            (compositorRunning() ? std::string("still starting")
                                 : xdriver::describeStatus(compositor.status)) +
            "); it said: " + compositorLog();
    return false;
}

// Xwayland takes only its user's clients until that user lets others in;
// xhost's first success also says that Xwayland answers.
bool XwaylandCompositor::letCallerIn(std::string& error) {
    std::string refused;
    const bool allowed = xdriver::waitUntil(
        [&] {
            return run({"xhost", "+SI:localuser:" + callerName()}, true, "xhost", refused) ||
                   !compositorRunning();
        },
        xdriver::STARTUP_BOUND);
    if (allowed && compositorRunning()) return true;
    error = name() + "'s Xwayland on " + xDisplay + " never let " + callerName() +
            "'s programs in: " + refused + "; " + name() + " said: " + compositorLog();
    return false;
}

void XwaylandCompositor::stop() {
    endInput();
    disconnect();
    endCompositor();
    removeFolder();
    xDisplay.clear();
    xAuthority.clear();
    running().erase(this);
}

void XwaylandCompositor::removeFolder() {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    folder.clear();
}

void XwaylandCompositor::noteServers() {
    if (compositor.pid <= 0) return;
    servers.insert(compositor.pid);
    for (const pid_t pid : processSessionMembers(compositor.pid))
        servers.insert(pid);
}

void XwaylandCompositor::endCompositor() {
    if (compositor.pid <= 0) return;
    noteServers();
    // The process that holds the X display's lock is the compositor itself
    // (it reserves the display for its Xwayland): asked to end, it ends its
    // Xwayland and gives the display back. Ended together with its Xwayland,
    // it would lose that connection and die without doing so.
    const long display = xdriver::displayNumber(xDisplay);
    const pid_t holder = display < 0 ? -1 : xdriver::lockHolder(display);
    if (holder > 0 && servers.count(holder) != 0 && !processEnded(holder)) {
        kill(holder, SIGTERM);
        xdriver::waitUntil([&] {
            // The leader is our child, to be reaped; the others are not.
            return holder == compositor.pid ? !compositorRunning() : processEnded(holder);
        });
    }
    endProcessSession(compositor);
    removeLeftDisplays();
    servers.clear();
}

// What a compositor killed in the middle, or dead of its Xwayland's end, left:
// the lock files that name one of its servers, and their displays' sockets.
// The check of the PID leaves every other server's displays alone.
void XwaylandCompositor::removeLeftDisplays() const {
    for (const long display : xdriver::lockedDisplays()) {
        const pid_t holder = xdriver::lockHolder(display);
        if (servers.count(holder) == 0 || !processEnded(holder)) continue;
        unlink(xdriver::socketOf(display).c_str());
        unlink(xdriver::lockFileOf(display).c_str());
    }
}

void XwaylandCompositor::movePointer(int x, int y) {
    pointerX = x;
    pointerY = y;
    sendMove(x, y);
    expectPointerOnX(connection, x, y, [&] { moveAgain(); });
}

void XwaylandCompositor::pushButton(unsigned button, bool down) {
    ASSERT_TRUE(button >= 1 && button <= 3) << "no button " << button;
    pushSeenOnX(
        connection, pointerX, pointerY, button, down, [&](bool push) { sendButton(button, push); },
        [&] { moveAgain(); });
}

bool XwaylandCompositor::typeCharacter(char character) {
    if (!canType(character)) return false;
    typeSeenOnX(connection, std::string("'") + character + "'",
                [&](std::string& error) { return sendCharacter(character, error); });
    return true;
}

bool XwaylandCompositor::run(const std::vector<std::string>& program, bool asCompositor,
                             const std::string& label, std::string& error) {
    std::vector<std::string> words;
    if (asCompositor) words = asCompositorUser();
    words.insert(words.end(), program.begin(), program.end());
    // Each run's output replaces the last; a failure quotes what it said.
    return runToEnd(words, xDisplay, prefix + "." + label, environment(), error);
}

}  // namespace e2e
