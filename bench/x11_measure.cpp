// x11_measure: launches one GLUT program in a fresh Xvfb and measures what a
// person at the screen would notice. Prints one line, three numbers:
//
//   start-up (ms)  resident memory (KiB)  click to pixels (ms)
//
// start-up: from fork() until the window titled "OpenGL Sample  -- Quenlow"
//   is mapped and shows its first frame. Xvfb's root has its default weave
//   background and the window has none of its own, so the weave shows through
//   until the program's first clear paints the window black.
// resident memory: VmRSS of the process once start-up is over and it has
//   settled (two reads 50 ms apart agree).
// click to pixels: from an XTest left click until XGetImage sees the pixels
//   around the click change; the median of CLICKS clicks at separate points.
//
// Used by bench/x11_ratios.sh, which runs it for glsketch and bare_glut in turn.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr const char* WINDOW_TITLE = "OpenGL Sample  -- Quenlow";
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr int PROBE_HALF = 52;  // pixels around a click: a shape's radius and a margin
constexpr auto START_LIMIT = std::chrono::seconds(30);
constexpr auto CLICK_LIMIT = std::chrono::seconds(10);
constexpr auto POLL_PAUSE = std::chrono::microseconds(100);

// Window points to click, far enough apart that each probe sees its own click.
struct Point {
    int x;
    int y;
};
constexpr Point CLICKS[] = {{160, 120}, {480, 120}, {320, 240}, {160, 360}, {480, 360},{160, 120}, {480, 120}, {320, 240}, {160, 360}, {480, 360},{160, 120}, {480, 120}, {320, 240}, {160, 360}, {480, 360}};

pid_t serverPid = 0;
pid_t programPid = 0;

void endChildren() {
    for (pid_t* pid : {&programPid, &serverPid}) {
        if (*pid <= 0) continue;
        kill(*pid, SIGTERM);
        waitpid(*pid, nullptr, 0);
        *pid = 0;
    }
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "x11_measure: %s\n", message.c_str());
    endChildren();
    std::exit(1);
}

// Starts Xvfb on a display number it picks itself and returns that number.
std::string startServer() {
    int fds[2];
    if (pipe(fds) != 0) fail("pipe failed");
    serverPid = fork();
    if (serverPid < 0) fail("fork failed");
    if (serverPid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        freopen("/dev/null", "w", stderr);  // it lists every display it finds taken
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        std::perror("Xvfb");
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) fail("Xvfb did not report its display");
    return ":" + number;
}

pid_t launch(const char* program, const std::string& display) {
    const pid_t pid = fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        execl(program, program, static_cast<char*>(nullptr));
        std::perror(program);
        _exit(127);
    }
    return pid;
}

bool exited(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    programPid = 0;
    return true;
}

// The mapped top-level window with the program's title, or None.
Window findWindow(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            XWindowAttributes attributes;
            if (std::strcmp(name, WINDOW_TITLE) == 0 &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// The pixels of a rectangle of the window, as the screen shows them.
std::vector<unsigned long> pixels(Display* display, Window window, int x, int y, int width,
                                  int height) {
    std::vector<unsigned long> result;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return result;
    result.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            result.push_back(XGetPixel(image, column, row) & 0xFFFFFFul);
    XDestroyImage(image);
    return result;
}

// Whether the window shows the program's black canvas. Rows are sampled: the
// weave has white in every row, and the first frame reaches the screen whole.
bool showsBlack(Display* display, Window window) {
    for (int row = 0; row < WINDOW_HEIGHT; row += 60) {
        const auto line = pixels(display, window, 0, row, WINDOW_WIDTH, 1);
        if (line.empty() ||
            !std::all_of(line.begin(), line.end(), [](unsigned long pixel) { return pixel == 0; }))
            return false;
    }
    return true;
}

// Milliseconds from the fork until the window is mapped and painted black.
Window awaitWindow(Display* display, const char* program, const std::string& name, double& ms) {
    const auto start = Clock::now();
    programPid = launch(program, name);
    while (Clock::now() - start < START_LIMIT) {
        const Window window = findWindow(display);
        if (window != None && showsBlack(display, window)) {
            ms = Milliseconds(Clock::now() - start).count();
            return window;
        }
        if (exited(programPid)) fail(std::string(program) + " ended during start-up");
        std::this_thread::sleep_for(POLL_PAUSE);
    }
    fail("no window titled \"" + std::string(WINDOW_TITLE) + "\" showed its first frame");
}

long residentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    fail("no VmRSS for the program");
}

long settledResidentKib(pid_t pid) {
    long previous = residentKib(pid);
    for (int tries = 0; tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long now = residentKib(pid);
        if (now == previous) return now;
        previous = now;
    }
    fail("resident memory did not settle within 5 s");
}

// Moves the pointer to a window point in two small steps, so that motion is seen.
void pointAt(Display* display, const Point& point) {
    const int screenX = 100 + point.x;  // the window stands at (100, 150) with no manager
    const int screenY = 150 + point.y;
    XTestFakeMotionEvent(display, -1, screenX - 2, screenY - 2, CurrentTime);
    XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
    XSync(display, False);
}

std::vector<unsigned long> probe(Display* display, Window window, const Point& point) {
    return pixels(display, window, point.x - PROBE_HALF, point.y - PROBE_HALF, 2 * PROBE_HALF,
                  2 * PROBE_HALF);
}

// Waits until two reads of the probe agree, so a click starts from a still picture.
std::vector<unsigned long> stillProbe(Display* display, Window window, const Point& point) {
    auto previous = probe(display, window, point);
    const auto start = Clock::now();
    while (Clock::now() - start < CLICK_LIMIT) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto now = probe(display, window, point);
        if (now == previous) return now;
        previous = std::move(now);
    }
    fail("the window's pixels did not settle");
}

double clickToPixels(Display* display, Window window, const Point& point) {
    pointAt(display, point);
    const auto before = stillProbe(display, window, point);
    const auto start = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    while (Clock::now() - start < CLICK_LIMIT) {
        if (probe(display, window, point) != before)
            return Milliseconds(Clock::now() - start).count();
        std::this_thread::sleep_for(POLL_PAUSE);
    }
    fail("a click changed no pixels");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11_measure PROGRAM\n");
        return 2;
    }
    // A window may vanish between listing and reading it; a failed request then
    // just finds nothing, and the bounded wait reports what never came.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const std::string name = startServer();
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) fail("cannot open display " + name);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) fail("no XTest on Xvfb");

    double startupMs = 0;
    const Window window = awaitWindow(display, argv[1], name, startupMs);
    const long rssKib = settledResidentKib(programPid);

    std::vector<double> latencies;
    for (const Point& point : CLICKS)
        latencies.push_back(clickToPixels(display, window, point));
    if (getenv("X11_MEASURE_VERBOSE")) for (double l : latencies) std::fprintf(stderr, "click %.3f\n", l);
    std::sort(latencies.begin(), latencies.end());
    const double clickMs = latencies[latencies.size() / 2];

    XCloseDisplay(display);
    endChildren();
    std::printf("%.3f %ld %.3f\n", startupMs, rssKib, clickMs);
    return 0;
}
