/*
 * Runs X11 programs from the outside: it starts an X server, a window manager and other commands
 * as child processes, finds windows by title, sends input through XTEST and reads pixels back.
 * Child processes all start the same way: arguments are built before fork, and a close-on-exec
 * pipe tells the parent whether exec worked. An XServer must be started and connected to before
 * anything that takes a Display. Calls that change the display end with XSync, except the queue
 * functions, which leave requests in Xlib's buffer for a later sync. XSync shows only that the
 * server has handled a request, so tests wait for a program's reaction with waitUntil and the
 * functions built on it. Windows may vanish at any moment, so X errors are ignored and failed
 * queries come back as empty results.
 */
#include "xdriver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace xdriver {

namespace {

using Clock = std::chrono::steady_clock;

// Short enough not to slow a test down, long enough not to spin a shared core.
constexpr Milliseconds POLL_INTERVAL{10};

// Xvfb normally answers within a second; it gets longer on a loaded machine.
constexpr Milliseconds SERVER_START_BOUND{30000};

// Pointers to argv/envp arrays for exec, built before fork so that the child
// only calls async-signal-safe functions.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    // The pointers lead into the strings' own buffers, so the vector passed in must stay alive and
    // unchanged until exec. The closing null pointer is how exec finds the end of the array.
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    std::transform(strings.begin(), strings.end(), std::back_inserter(pointers),
                   [](std::string& s) { return s.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// A pipe whose write end is closed by a successful exec; a failed exec writes
// its errno there instead, so the parent can tell the two apart.
bool openExecReportPipe(int fds[2]) {
    // With close-on-exec on both ends, the kernel closes the child's copy at the moment exec
    // succeeds, and the program that was started never sees the pipe.
    return pipe2(fds, O_CLOEXEC) == 0;
}

// Runs in the forked child only. errno is saved first because write may change it, and _exit skips
// the exit handlers and the stdio buffers copied from the parent, which exit would run and flush a
// second time. 127 is the shell's status for a command it cannot find.
void reportExecFailureAndExit(int reportFd) {
    const int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Reads the errno a failed exec reported; 0 when the exec succeeded.
int readExecFailure(int reportFd) {
    // The caller must have closed its own write end first, or the read would never reach end of
    // file. It blocks until the child has either replaced itself (0 bytes, so 0 is returned) or
    // written a whole int.
    int error = 0;
    ssize_t n;
    do {
        n = read(reportFd, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(reportFd);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Xlib's default handler ends the process on any error. Here a window can disappear between being
// listed and being asked about; with this handler the query returns a failure that its caller
// checks.
int ignoreXError(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

// Converts one channel of an X pixel to 8 bits, whatever the visual's mask.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no lowest set bit, so the loop below would not find one.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    // The largest value the mask can hold maps to 255. For the mask 0x07E0 the shift is 5 and the
    // maximum 63, so a green of 32 becomes 32 * 255 / 63 = 129; an 8-bit channel comes out
    // unchanged.
    const unsigned long max = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255u / max);
}

// What a window shows until its program draws it again: neither the black of
// glsketch's canvas nor any of its colours.
constexpr unsigned long AWAITING_REDRAW = 0x808080;

}  // namespace

// ---- Waiting ---------------------------------------------------------------

double timeoutScale() {
    // Text that does not begin with a number, and zero or negative numbers, count as 1. Text after
    // the number is ignored, so "2.5x" gives 2.5.
    const char* text = std::getenv("GLSKETCH_E2E_TIMEOUT_SCALE");
    if (text == nullptr) return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    return (end != text && scale > 0.0) ? scale : 1.0;
}

// A bound of 10000 ms at a scale of 1.5 becomes 15000 ms. waitUntil applies this itself, so bounds
// passed to it must be unscaled.
Milliseconds scaled(Milliseconds bound) {
    return Milliseconds(
        static_cast<long long>(static_cast<double>(bound.count()) * timeoutScale()));
}

// The predicate runs at least once, even for a bound of zero, and once more after the last sleep
// before giving up. It may run many times, so its side effects must bear repeating. A predicate
// that blocks can hold the wait beyond the deadline.
bool waitUntil(const std::function<bool()>& predicate, Milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + scaled(bound);
    for (;;) {
        if (predicate()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

// ---- Files -----------------------------------------------------------------

bool makeDirectories(const std::string& path) {
    // create_directories returns false for a folder that exists already, so success is judged by
    // whether the folder is there afterwards.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// ---- The X server ----------------------------------------------------------

bool startXServer(XServer& server, const std::string& logPath, std::string& error) {
    // Two pipes lead back from the child: one carries the display number the server picks, the
    // other the errno of a failed exec. server is filled in only at the very end, so after a
    // failure stopXServer finds nothing new to stop.
    int displayFds[2];
    int report[2];
    if (pipe2(displayFds, O_CLOEXEC) != 0 || !openExecReportPipe(report)) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        error = "cannot write " + logPath + ": " + std::strerror(errno);
        return false;
    }
    // "+bs" makes backing store available, for keepContentsWhenCovered.
    std::vector<std::string> command = {"Xvfb",      "-displayfd", std::to_string(displayFds[1]),
                                        "-screen",   "0",          "1280x1024x24",
                                        "-nolisten", "tcp",        "+bs"};
    // This must happen before the fork, and command must outlive the exec, because argv points
    // into its strings.
    std::vector<char*> argv = cStrings(command);

    const pid_t pid = fork();
    if (pid == 0) {
        // The server writes its display number to this descriptor, so it must survive exec.
        fcntl(displayFds[1], F_SETFD, 0);
        // Copies made by dup2 do not inherit close-on-exec, so the log stays open as the server's
        // standard output and error while the original descriptor closes.
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execvp(argv[0], argv.data());
        reportExecFailureAndExit(report[1]);
    }
    // The parent must give up its write ends: while it held them, neither read below would see end
    // of file when the server dies or its exec succeeds.
    close(displayFds[1]);
    close(report[1]);
    close(log);
    if (pid < 0) {
        error = std::string("cannot fork: ") + std::strerror(errno);
        close(displayFds[0]);
        close(report[0]);
        return false;
    }
    // The child has already left through _exit here, so waitpid only collects it and does not
    // hang.
    if (const int execError = readExecFailure(report[0])) {
        waitpid(pid, nullptr, 0);
        close(displayFds[0]);
        error = std::string("cannot run Xvfb (") + std::strerror(execError) +
                "): install the Debian package xvfb; ./test.sh does so";
        return false;
    }

    // The server writes the number once it accepts connections.
    std::string number;
    const Clock::time_point deadline = Clock::now() + scaled(SERVER_START_BOUND);
    bool complete = false;
    while (!complete && Clock::now() < deadline) {
        // Rounding, or time passing since the loop's check, can leave 0 or less. poll takes a
        // negative timeout as forever, so at least 1 ms is passed. Timeouts and interruptions both
        // go back to the deadline check.
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        pollfd ready{displayFds[0], POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0) continue;
        // Reading byte by byte stops exactly at the newline: "12\n" gives the number "12" and
        // later the display name ":12".
        char c;
        const ssize_t n = read(displayFds[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server ended without naming a display
        if (c == '\n')
            complete = true;
        else
            number += c;
    }
    close(displayFds[0]);
    // A number without its newline may be cut short, so it counts as failure too. The server is
    // killed and collected before its log is read, so the message holds everything it wrote.
    if (!complete || number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        error = "Xvfb did not start; its log " + logPath + " says: " + readFile(logPath);
        return false;
    }
    server.pid = pid;
    server.name = ":" + number;
    return true;
}

// Asks the server to end, and forces it only if it is still there after the wait. The pid is reset
// afterwards, so a second call does nothing and cannot signal a process that has since been given
// the same number.
void stopXServer(XServer& server) {
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    pid_t done = 0;
    // waitpid gives 0 while the server runs, its pid once it has ended, and -1 on an error; the
    // last two both end the wait, and only 0 leads to SIGKILL.
    waitUntil([&] { return (done = waitpid(server.pid, nullptr, WNOHANG)) != 0; });
    if (done == 0) {
        kill(server.pid, SIGKILL);
        waitpid(server.pid, nullptr, 0);
    }
    server.pid = -1;
}

// The error handler belongs to the whole process, not to one connection, and is set before the
// first request can fail. The caller owns the returned Display.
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
    // The pointer and key functions below all rely on XTEST, so its absence is reported here
    // rather than as input that never arrives.
    if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) == False) {
        XCloseDisplay(display);
        error = "the X server " + server.name + " lacks the XTEST extension";
        return nullptr;
    }
    return display;
}

// ---- The program under test ------------------------------------------------

std::string programPath() {
    // A variable that is set but empty counts as unset, and the program from the build is used.
    const char* program = std::getenv("GLSKETCH_E2E_PROGRAM");
    return program != nullptr && *program != '\0' ? program : GLSKETCH_EXE;
}

// The wrapper is split at white space with no regard for quotes: "nice -n 5" gives the words nice,
// -n and 5, followed by the executable and its arguments. A wrapper path with a space in it would
// become two words.
std::vector<std::string> programCommand(const std::string& executable,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    if (const char* wrapper = std::getenv("GLSKETCH_E2E_WRAPPER")) {
        std::istringstream words(wrapper);
        std::string word;
        while (words >> word)
            command.push_back(word);
    }
    command.push_back(executable);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The wrapper is added here and not in startCommand, so that other programs, such as the window
// manager, run without it.
bool launchProgram(Process& process, const std::string& executable,
                   const std::vector<std::string>& arguments, const std::string& displayName,
                   const std::string& outputPrefix, std::string& error) {
    return startCommand(process, programCommand(executable, arguments), displayName, outputPrefix,
                        error);
}

// Besides answering, this collects an ended child and keeps its wait status in process. A child
// can be collected only once, and its pid may be reused afterwards, so once ended is set the pid
// is not asked about again.
bool isRunning(Process& process) {
    if (process.ended || process.pid <= 0) return false;
    int status = 0;
    if (waitpid(process.pid, &status, WNOHANG) == process.pid) {
        process.ended = true;
        process.status = status;
        return false;
    }
    return true;
}

// When this returns true after a normal exit, isRunning has already stored the status for
// describeStatus.
bool waitForExit(Process& process, Milliseconds bound) {
    return waitUntil([&] { return !isRunning(process); }, bound);
}

// The isRunning check keeps the signal from going to a pid that has been collected. SIGKILL cannot
// be caught or ignored, so the blocking waitpid needs no bound.
void killProcess(Process& process) {
    if (!isRunning(process)) return;
    kill(process.pid, SIGKILL);
    int status = 0;
    waitpid(process.pid, &status, 0);
    process.ended = true;
    process.status = status;
}

// Takes the raw status from waitpid, not an exit code: on Linux, exit(3) arrives as 768 and reads
// "exited with status 3", while 9 reads as killed by signal 9.
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "stopped with wait status " + std::to_string(status);
}

// ---- Windows ---------------------------------------------------------------

std::string windowTitle(Display* display, Window window) {
    // Reads the WM_NAME property. A window without a title and one that is gone both give "". Xlib
    // allocates the name, so it is copied and then freed with XFree.
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return "";
    std::string title = name;
    XFree(name);
    return title;
}

// IsViewable is stricter than mapped: every ancestor must be mapped too, so a client inside a
// hidden frame does not count.
bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// The attributes' own x and y are relative to the parent, which is a frame under some window
// managers. Translating the window's corner (0, 0) to the root gives its place on the screen in
// either case. A window that is gone yields a default Geometry.
Geometry windowGeometry(Display* display, Window window) {
    Geometry geometry;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return geometry;
    Window child;
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &geometry.x, &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    return geometry;
}

namespace {

// XQueryTree lists children from the bottom of the stack to the top, and that order is kept. A
// window that is gone gives an empty list, as does one without children.
std::vector<Window> childWindows(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return windows;
    windows.assign(children, children + count);
    if (children != nullptr) XFree(children);
    return windows;
}

// The window's children, their children and so on, the nearest first.
std::vector<Window> descendants(Display* display, Window window) {
    // The list is its own queue, which makes the search breadth-first: children A and B, with C
    // inside A, give A, B, C. It grows during the loop, so it is walked by index; an insertion
    // could invalidate iterators.
    std::vector<Window> found = childWindows(display, window);
    for (std::size_t next = 0; next < found.size(); ++next) {
        const std::vector<Window> children = childWindows(display, found[next]);
        found.insert(found.end(), children.begin(), children.end());
    }
    return found;
}

// Under a window manager that reparents, these are the frames and not the clients inside them.
std::vector<Window> topLevelWindows(Display* display) {
    return childWindows(display, DefaultRootWindow(display));
}

}  // namespace

// The title must match exactly. With several matches the lowest in the stack wins. 0 can stand for
// none because X gives no window that number.
Window findWindowByTitle(Display* display, const std::string& title) {
    const std::vector<Window> windows = topLevelWindows(display);
    const auto found = std::find_if(windows.begin(), windows.end(), [&](Window window) {
        return windowTitle(display, window) == title && isViewable(display, window);
    });
    return found == windows.end() ? 0 : *found;
}

// Gives one line per window for failure messages, such as 0x400003 "title" 640x480+10+20 viewable.
// All top-level windows are listed, but descendants only when they have a title, indented under
// their top-level window.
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
            if (!windowTitle(display, descendant).empty()) describe(descendant, "  ");
        }
    }
    return out.str();
}

// Picks the largest viewable direct child, taking it for the client and the smaller ones for
// decorations: 640x480 is 307200 pixels, a 640x20 title bar only 12800. A window without children
// is its own client. The result is 0 when there are children but none is viewable yet, so callers
// may have to ask again.
Window clientWindow(Display* display, Window topLevel) {
    const std::vector<Window> children = childWindows(display, topLevel);
    if (children.empty()) return topLevel;
    Window client = 0;
    long largest = 0;
    for (Window child : children) {
        if (!isViewable(display, child)) continue;
        const Geometry where = windowGeometry(display, child);
        const long area = static_cast<long>(where.width) * where.height;
        if (area > largest) {
            largest = area;
            client = child;
        }
    }
    return client;
}

// freeglut gives its pop-up menus this title. Sorting by the left edge puts a submenu that opened
// to the right after the menu it belongs to.
std::vector<Window> findMenuWindows(Display* display) {
    const std::vector<Window> windows = topLevelWindows(display);
    std::vector<Window> menus;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(menus), [&](Window window) {
        return windowTitle(display, window) == "freeglut menu" && isViewable(display, window);
    });
    std::sort(menus.begin(), menus.end(), [&](Window a, Window b) {
        return windowGeometry(display, a).x < windowGeometry(display, b).x;
    });
    return menus;
}

// Takes the menu as n rows of equal height, with k counted from 0. For a menu at y 100, 80 high,
// with 4 entries, entry 1 covers 120 to 140 and its centre is 100 + 3 * 80 / 8 = 130. Multiplying
// before dividing keeps the rounding error under one pixel. n must not be 0.
void menuEntryCentre(const Geometry& menu, int k, int n, int& x, int& y) {
    x = menu.x + menu.width / 2;
    y = menu.y + (2 * k + 1) * menu.height / (2 * n);
}

// Asks the server to keep the pixels of covered parts, so that a menu over the window need not
// cost its picture. The server can grant this only because it was started with backing store
// available.
void keepContentsWhenCovered(Display* display, Window window) {
    XSetWindowAttributes attributes;
    attributes.backing_store = Always;
    XChangeWindowAttributes(display, window, CWBackingStore, &attributes);
    XSync(display, False);
}

// The reverse of keepContentsWhenCovered: parts that are uncovered again are filled with the
// marker colour until the program draws them, which grabRedrawn can then detect.
void forgetContents(Display* display, Window window) {
    XSetWindowAttributes attributes;
    attributes.backing_store = NotUseful;
    attributes.background_pixel = AWAITING_REDRAW;
    XChangeWindowAttributes(display, window, CWBackingStore | CWBackPixel, &attributes);
    XSync(display, False);
}

// The background must be set before the clear, which paints with it. Width and height 0 mean up to
// the window's edges, and True makes the server send the Expose event that asks the program to
// draw.
void askToRedraw(Display* display, Window window) {
    XSetWindowBackground(display, window, AWAITING_REDRAW);
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
}

// On return the server has the request, but a window manager may still change or delay it, and the
// program may not have drawn yet. Callers wait for the new geometry.
void resizeWindow(Display* display, Window window, int width, int height) {
    queueResize(display, window, width, height);
    XSync(display, False);
}

// Without a frame the window is resized directly; with one, the mouse drags the frame's corner as
// a user would. The drag changes the client by the same amount as the frame, since the decorations
// keep their thickness.
void resizeClient(Display* display, Window topLevel, Window client, int width, int height) {
    if (client == topLevel) {
        resizeWindow(display, client, width, height);
        return;
    }
    // Just inside the frame's lower-right corner, where a drag resizes both ways.
    const Geometry frame = windowGeometry(display, topLevel);
    const Geometry inside = windowGeometry(display, client);
    // A frame at x 100 that is 650 wide covers the columns 100 to 749, so this gives 748, one
    // pixel in from its last column.
    const int x = frame.x + frame.width - 2;
    const int y = frame.y + frame.height - 2;
    const int dx = width - inside.width;
    const int dy = height - inside.height;
    // The button must go down on the corner and come up at the target. To widen the client from
    // 640 to 800, dx is 160, and the pointer goes from 748 over 828 to 908; the stop half way
    // gives the window manager motion to follow before the end point.
    hoverPointer(display, x, y);
    pressButton(display, 1);
    hoverPointer(display, x + dx / 2, y + dy / 2);
    hoverPointer(display, x + dx, y + dy);
    releaseButton(display, 1);
}

// ---- Input (XTest) ---------------------------------------------------------

void movePointer(Display* display, int x, int y) {
    // Coordinates are those of the screen, not of a window.
    queueMotion(display, x, y);
    XSync(display, False);
}

// Arriving from a neighbouring point makes the pointer really move, even when it already stood at
// (x, y), so the window there receives motion events.
void hoverPointer(Display* display, int x, int y) {
    movePointer(display, x - 2, y - 1);
    movePointer(display, x, y);
}

void pressButton(Display* display, unsigned button) {
    queueButton(display, button, true);
    XSync(display, False);
}

void releaseButton(Display* display, unsigned button) {
    queueButton(display, button, false);
    XSync(display, False);
}

// The press is synced before the release is sent, so the server handles them as two separate
// steps.
void clickButton(Display* display, unsigned button) {
    pressButton(display, button);
    releaseButton(display, button);
}

// False means that the keyboard map offers no way to type the character; no key event was sent
// then.
bool typeCharacter(Display* display, char character) {
    const bool typed = queueCharacter(display, character) > 0;
    XSync(display, False);
    return typed;
}

// ---- Pixels ----------------------------------------------------------------

Image grabWindow(Display* display, Window window) {
    // Returned as it is whenever the pixels cannot be had. The callers below take a width above 0
    // as the sign of a real picture.
    Image picture;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return picture;
    // The server refuses this when the window is no longer viewable or reaches beyond the screen.
    // The ignored X error then shows up as a null image.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;  // resized or unmapped meanwhile
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Pixels are stored row by row from the top as 0xRRGGBB, whatever the server's own
            // layout, so pictures from different visuals can be compared directly.
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                channel(pixel, image->blue_mask);
        }
    }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    return picture;
}

// Settled means that two grabs in a row are equal, so success takes at least one poll interval.
// Empty grabs never count as settled. On failure, picture holds the last grab, which can still be
// saved for the report.
bool grabStable(Display* display, Window window, Image& picture, Milliseconds bound) {
    Image previous;
    return waitUntil(
        [&] {
            picture = grabWindow(display, window);
            const bool settled = picture.width > 0 && picture == previous;
            previous = picture;
            return settled;
        },
        bound);
}

// Meant for use after askToRedraw or forgetContents: the picture is complete once no pixel has the
// marker colour. A program that draws that exact grey itself would never pass. On failure, picture
// shows which parts are still waiting.
bool grabRedrawn(Display* display, Window window, Image& picture, Milliseconds bound) {
    return waitUntil(
        [&] {
            picture = grabWindow(display, window);
            return picture.width > 0 && std::find(picture.pixels.begin(), picture.pixels.end(),
                                                  AWAITING_REDRAW) == picture.pixels.end();
        },
        bound);
}

// False, with the reason in error, for an empty picture or any failure to write; a failed attempt
// may leave a partial file behind.
bool writePng(const Image& picture, const std::string& path, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0) {
        error = "there is no picture to write";
        return false;
    }
    // libpng gets three bytes per pixel, and the casts keep the low 8 bits: 0x12A0FF becomes 0x12,
    // 0xA0, 0xFF. This buffer and the row pointers are built before setjmp, so no object with a
    // destructor comes to life between it and a longjmp back.
    std::vector<png_byte> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        rgb[3 * i] = static_cast<png_byte>(picture.pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(picture.pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(picture.pixels[i]);
    }
    // The rows point into rgb, which must therefore keep its size and stay alive until
    // png_write_image returns.
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] = &rgb[static_cast<std::size_t>(y) * picture.width * 3];

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // With null handlers libpng uses its own, which print a message and then longjmp.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        // png may itself be null here, which png_destroy_write_struct accepts.
        png_destroy_write_struct(&png, &info);
        (void)std::fclose(file);  // already failing; the first error is the one to report
        error = "libpng could not start writing " + path;
        return false;
    }
    // NOLINTNEXTLINE(cert-err52-cpp): libpng reports errors only by longjmp to here
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        (void)std::fclose(file);  // already failing; the first error is the one to report
        error = "libpng could not write " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last buffered bytes reach the disk only now, so a full disk may first show up here.
    if (std::fclose(file) != 0) {
        error = "cannot finish writing " + path;
        return false;
    }
    return true;
}

// ---- Other programs ----------------------------------------------------------

bool startCommand(Process& process, const std::vector<std::string>& command,
                  const std::string& displayName, const std::string& outputPrefix,
                  std::string& error, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> words = command;  // cStrings needs them writable
    // Settings in this list take the place of inherited ones with the same name, so the child does
    // not get two values for one variable.
    std::vector<std::string> replaced = extraEnvironment;
    replaced.push_back("DISPLAY=" + displayName);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        // The name keeps its "=", so that DISPLAY= does not also match a longer name beginning
        // with DISPLAY. An entry without "=" gives an empty name, which matches everything, and is
        // left out.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        if (std::none_of(replaced.begin(), replaced.end(), [&](const std::string& r) {
                return r.compare(0, name.size(), name) == 0;
            }))
            environment.push_back(setting);
    }
    environment.insert(environment.end(), replaced.begin(), replaced.end());
    // Both arrays point into words and environment, which must not change from here until the
    // exec.
    std::vector<char*> argv = cStrings(words);
    std::vector<char*> envp = cStrings(environment);

    // Clears whatever an earlier run left. The output paths are set before anything can fail, but
    // pid only after a successful exec, so isRunning is false for a command that could not be
    // started.
    process = Process{};
    process.stdoutPath = outputPrefix + ".stdout";
    process.stderrPath = outputPrefix + ".stderr";
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    const int out = open(process.stdoutPath.c_str(), flags, 0644);
    const int err = open(process.stderrPath.c_str(), flags, 0644);
    // The program reads end of file at once instead of sharing the terminal of the tests.
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int report[2];
    if (out < 0 || err < 0 || in < 0 || !openExecReportPipe(report)) {
        error = "cannot open the program's output files " + outputPrefix +
                ".*: " + std::strerror(errno);
        return false;
    }

    const pid_t pid = fork();
    if (pid == 0) {
        // The copies on 0, 1 and 2 survive the exec; the originals close by themselves.
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The command is looked up in the PATH of the test process; envp is only what the new
        // program receives.
        execvpe(argv[0], argv.data(), envp.data());
        reportExecFailureAndExit(report[1]);
    }
    // As in startXServer, the parent's write end must be closed before readExecFailure waits for
    // end of file.
    close(report[1]);
    close(in);
    close(out);
    close(err);
    if (pid < 0) {
        close(report[0]);
        error = std::string("cannot fork: ") + std::strerror(errno);
        return false;
    }
    // This waits for the exec itself, so a true result means the command is really running or has
    // run, not merely that a child was forked.
    if (const int execError = readExecFailure(report[0])) {
        waitpid(pid, nullptr, 0);
        error = "cannot run " + words[0] + ": " + std::strerror(execError);
        return false;
    }
    process.pid = pid;
    return true;
}

// The kernel writes a line like "VmRSS:     5120 kB"; the 6 skips the label, strtol skips the
// blanks, and the result is 5120. A process that is gone, or has ended and not been collected, has
// no such line and gives -1.
long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Unlike stopXServer, this leaves the server no chance to close down in order: its clients simply
// lose their connection.
void killXServer(XServer& server) {
    if (server.pid <= 0) return;
    kill(server.pid, SIGKILL);
    waitpid(server.pid, nullptr, 0);
    server.pid = -1;
}

// ---- A window manager ----------------------------------------------------------

namespace {

// False makes the server create the atom if no client has used the name before.
Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The first count 32-bit items of a property; empty when it is missing or shorter.
std::vector<long> longProperty(Display* display, Window window, const char* name, Atom type,
                               long count) {
    // Missing, mistyped and short properties all give an empty list, so callers may index up to
    // count - 1 once they have checked for empty. Four items asked for and three present gives
    // none, not three.
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, atom(display, name), 0, count, False, type, &actualType,
                           &format, &items, &left, &data) != Success)
        return values;
    // data may be set even when the type or the format is wrong, so these are checked before the
    // bytes are read as longs, and the memory is freed in either case.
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
    // A client message holds five longs, so data must not have more; those not given stay 0
    // because the event starts out zeroed.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, message);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), std::begin(event.xclient.data.l));
    // The window manager has selected SubstructureRedirect on the root, and this mask is what
    // brings the message to it.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
}

// Source indication in EWMH requests: a pager or taskbar, that is, the user.
constexpr long FROM_USER = 2;

}  // namespace

// Succeeds once openbox has both run its startup command and put its check window on the root.
// After a failure the process or the folder may remain, so stopWindowManager is to be called in
// either case.
bool startWindowManager(WindowManager& manager, Display* display, const XServer& server,
                        const std::string& outputPrefix, std::string& error) {
    // A fresh home keeps the user's own openbox settings out of the tests. mkdtemp writes the
    // folder's final name over the X's, which is why the string is not const.
    std::string folder = (std::filesystem::temp_directory_path() / "glsketch-wm-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        error = std::string("cannot make a home folder for the window manager: ") +
                std::strerror(errno);
        return false;
    }
    // Recorded before anything else can fail, so that stopWindowManager can remove the folder.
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
        error += "; install the Debian package openbox; ./test.sh does so";
        return false;
    }
    // An early end of openbox also stops the wait, instead of letting it use up the whole bound.
    // That is why the process is checked once more afterwards.
    const bool managing = waitUntil([&] {
        return (std::filesystem::exists(started) &&
                !longProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK",
                              XA_WINDOW, 1)
                     .empty()) ||
               !isRunning(manager.process);
    });
    if (managing && isRunning(manager.process)) return true;
    error = "openbox did not take the screen " + server.name + " (" +
            (isRunning(manager.process) ? std::string("still starting")
                                        : describeStatus(manager.process.status)) +
            "); it said: " + readFile(manager.process.stderrPath);
    return false;
}

// Also works after a failed start and when called twice: an ended process is not signalled, and
// the cleared home is not removed again.
void stopWindowManager(WindowManager& manager) {
    if (isRunning(manager.process)) {
        kill(manager.process.pid, SIGTERM);
        if (!waitForExit(manager.process)) killProcess(manager.process);
    }
    if (!manager.home.empty()) {
        std::error_code ignored;
        // With an error code this does not throw, so a file that cannot be removed does not fail
        // the clean-up.
        std::filesystem::remove_all(manager.home, ignored);
        manager.home.clear();
    }
}

namespace {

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

Window findClientWindowByTitle(Display* display, const std::string& title) {
    // Without a frame the window is a child of the root and is found at once. Only otherwise is
    // the whole tree searched, which costs a request for every window.
    if (const Window window = findWindowByTitle(display, title)) return window;
    return titledDescendant(display, DefaultRootWindow(display), title);
}

bool frameExtents(Display* display, Window window, FrameExtents& extents) {
    // The EWMH order is left, right, top, bottom. The property is missing until the window manager
    // has set it, so false may only mean that it is too early.
    const std::vector<long> values =
        longProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (values.empty()) return false;
    extents.left = static_cast<int>(values[0]);
    extents.right = static_cast<int>(values[1]);
    extents.top = static_cast<int>(values[2]);
    extents.bottom = static_cast<int>(values[3]);
    return true;
}

Window activeWindow(Display* display) {
    const std::vector<long> values =
        longProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    // 0 stands both for a missing property and for a window manager that reports no active window.
    return values.empty() ? 0 : static_cast<Window>(values[0]);
}

void activateWindow(Display* display, Window window) {
    // The items are the source, a timestamp and the requester's own active window, with 0 for
    // none.
    sendToWindowManager(display, window, "_NET_ACTIVE_WINDOW", {FROM_USER, CurrentTime, 0});
}

void maximizeWindow(Display* display, Window window) {
    constexpr long ADD = 1;
    // One message can carry two states, so height and width are maximized in a single step. The
    // order is the action, the two states, then the source.
    sendToWindowManager(display, window, "_NET_WM_STATE",
                        {ADD, static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_VERT")),
                         static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ")),
                         FROM_USER});
}

bool isIconic(Display* display, Window client) {
    // This property's type bears the same name as the property. Its first item is the state; a
    // window without the property counts as not iconic.
    const std::vector<long> state =
        longProperty(display, client, "WM_STATE", atom(display, "WM_STATE"), 1);
    return !state.empty() && state[0] == IconicState;
}

// A client of 640x480 at (101, 120) with extents of 1 left, 1 right, 20 top and 5 bottom has a
// frame at (100, 100) of 642x505. outer is untouched when the extents are not known.
bool frameAround(Display* display, Window client, Geometry& outer) {
    FrameExtents extents;
    if (!frameExtents(display, client, extents)) return false;
    const Geometry inside = windowGeometry(display, client);
    outer = Geometry{inside.x - extents.left, inside.y - extents.top,
                     inside.width + extents.left + extents.right,
                     inside.height + extents.top + extents.bottom};
    return true;
}

// Takes the last button to be a square as high as the top extent, at the frame's right end. A
// client 640 wide at (101, 120), with 1 on the right and 20 on top, gives x = 101 + 640 + 1 - 10 =
// 732 and y = 120 - 10 = 110.
bool lastTitleButton(Display* display, Window client, int& x, int& y) {
    FrameExtents extents;
    if (!frameExtents(display, client, extents)) return false;
    const Geometry where = windowGeometry(display, client);
    x = where.x + where.width + extents.right - extents.top / 2;
    y = where.y - extents.top / 2;
    return true;
}

// All keys are looked up before the first press, so an unknown one returns false with nothing held
// down. Keys go down in the given order and come up in reverse, so modifiers belong first in the
// list.
bool pressKeyCombination(Display* display, const std::vector<KeySym>& keys) {
    std::vector<KeyCode> codes;
    for (const KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(display, key);
        if (code == 0) return false;
        codes.push_back(code);
    }
    for (const KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
    return true;
}

// ---- Input in bursts -----------------------------------------------------------

void queueMotion(Display* display, int x, int y) {
    // Like the other queue functions, this waits for no answer, so many events can reach the
    // server close together. finishBurst, or any call that syncs, sends them on.
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
}

void queueButton(Display* display, unsigned button, bool down) {
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
}

// Both sizes must be at least 1: X refuses a window without width or height, and the ignored error
// would leave only a resize that never happens.
void queueResize(Display* display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

std::vector<KeyCode> keysForCharacter(Display* display, char character) {
    // For printable ASCII, the keysym's value is the character's code.
    const KeySym keysym = static_cast<unsigned char>(character);
    // The same key can carry two characters, so its levels are checked next: "i" is found without
    // Shift and gives one key, "I" is found on the shifted level and gives Shift and that key, in
    // the order to press them.
    const KeyCode key = XKeysymToKeycode(display, keysym);
    if (key == 0) return {};
    if (XkbKeycodeToKeysym(display, key, 0, 0) == keysym) return {key};
    if (XkbKeycodeToKeysym(display, key, 0, 1) == keysym)
        return {XKeysymToKeycode(display, XK_Shift_L), key};
    // The character exists on the keyboard but needs some other modifier, so it counts as one that
    // cannot be typed.
    return {};
}

// Returns the number of key events queued: 2 for "i", 4 for "I" with its Shift, 0 for a character
// without a key. Shift goes down first and comes up last, so it is held while the key is struck.
int queueCharacter(Display* display, char character) {
    const std::vector<KeyCode> keys = keysForCharacter(display, character);
    for (const KeyCode key : keys)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display, *key, False, CurrentTime);
    return 2 * static_cast<int>(keys.size());
}

// Sends everything queued and waits until the server has handled it; the program may still have
// the resulting events ahead of it.
void finishBurst(Display* display) {
    XSync(display, False);
}

}  // namespace xdriver
