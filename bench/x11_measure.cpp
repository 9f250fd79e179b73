// x11_measure PROGRAM [ARGUMENT...]: launches one GLUT program in an Xvfb of
// its own and measures what a person at the screen would notice. Prints one
// line of six numbers:
//
//   start-up (ms)  memory (KiB)  click (ms)  first click (ms)  warm click (ms)  memory after (KiB)
//
// docs/performance.md says what each figure means ("The desktop under Xvfb"):
// start-up until the window titled "OpenGL Sample  -- Quenlow" shows its
// first frame (Xvfb's patterned root shows through it until the first
// clear); VmRSS once settled; click to pixels over the clicks at
// CLICK_POINTS, the first alone, and from WARM_FROM on; VmRSS again.
//
// The X server, the program, finding the window and the input come from the
// end-to-end tests' driver (tests/e2e/xdriver.h). The waits that are timed do
// not: the driver polls every 10 ms and reads the whole window, right for a
// test but too coarse for a latency of about a millisecond, so they poll a
// small patch of the window here.
//
// Used by bench/x11_ratios.sh, which runs it for glsketch and bare_glut in turn.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "xdriver.h"

namespace {

using Clock = std::chrono::steady_clock;
using FractionalMs = std::chrono::duration<double, std::milli>;

constexpr const char* WINDOW_TITLE = "OpenGL Sample  -- Quenlow";
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr int PROBE_HALF = 52;  // pixels around a click: a shape's radius and a margin
constexpr auto START_BOUND = std::chrono::seconds(30);
constexpr auto CLICK_BOUND = std::chrono::seconds(10);
// Pauses between polls: short against what is timed, long enough to leave the
// two cores to the program and the server.
constexpr auto START_POLL = std::chrono::milliseconds(1);
constexpr auto CLICK_POLL = std::chrono::microseconds(100);

struct Point {
    int x;  // window pixels from the top-left corner
    int y;
};
// A 3 x 3 grid: each probe sees only its own click's shape appear.
constexpr Point CLICK_POINTS[] = {{120, 100}, {320, 100}, {520, 100}, {120, 240}, {320, 240},
                                  {520, 240}, {120, 380}, {320, 380}, {520, 380}};

// Mesa's software rasteriser pays extra for the first few frames that draw a
// primitive (it compiles the code that draws them); from this click on, a
// click costs what every later one does.
constexpr std::size_t WARM_FROM = 3;

xdriver::XServer server;
xdriver::Process program;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "x11_measure: %s\n", message.c_str());
    xdriver::killProcess(program);
    xdriver::stopXServer(server);
    std::exit(1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The pixels of a rectangle of the window, as the screen shows them; empty
// when the window cannot be read.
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
// server's background pattern is in every row, and a frame reaches the screen whole.
bool showsBlack(Display* display, Window window) {
    for (int row = 0; row < WINDOW_HEIGHT; row += 60) {
        const auto line = pixels(display, window, 0, row, WINDOW_WIDTH, 1);
        if (line.empty() ||
            !std::all_of(line.begin(), line.end(), [](unsigned long pixel) { return pixel == 0; }))
            return false;
    }
    return true;
}

// Launches the program; returns its window once it shows its first frame, and
// the milliseconds that took.
Window startProgram(Display* display, const std::string& executable,
                    const std::vector<std::string>& arguments, double& ms) {
    const std::string base = executable.substr(executable.rfind('/') + 1);
    std::string error;
    const auto start = Clock::now();
    if (!xdriver::launchProgram(program, executable, arguments, server.name,
                                std::string(X11_MEASURE_OUTPUT_DIR) + "/" + base, error))
        fail(error);
    while (Clock::now() - start < START_BOUND) {
        const Window window = xdriver::findWindowByTitle(display, WINDOW_TITLE);
        if (window != 0 && showsBlack(display, window)) {
            ms = FractionalMs(Clock::now() - start).count();
            return window;
        }
        if (!xdriver::isRunning(program))
            fail(executable + " " + xdriver::describeStatus(program.status) + " during start-up");
        std::this_thread::sleep_for(START_POLL);
    }
    fail("no window titled \"" + std::string(WINDOW_TITLE) + "\" showed its first frame");
}

long residentKib() {
    std::ifstream status("/proc/" + std::to_string(program.pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    fail("no VmRSS for the program");
}

long settledResidentKib() {
    long previous = residentKib();
    for (int tries = 0; tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long now = residentKib();
        if (now == previous) return now;
        previous = now;
    }
    fail("resident memory did not settle within 5 s");
}

std::vector<unsigned long> probe(Display* display, Window window, const Point& point) {
    return pixels(display, window, point.x - PROBE_HALF, point.y - PROBE_HALF, 2 * PROBE_HALF,
                  2 * PROBE_HALF);
}

// Waits until two reads of the probe agree, so a click starts from a still picture.
std::vector<unsigned long> stillProbe(Display* display, Window window, const Point& point) {
    auto previous = probe(display, window, point);
    const auto start = Clock::now();
    while (Clock::now() - start < CLICK_BOUND) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto now = probe(display, window, point);
        if (now == previous) return now;
        previous = std::move(now);
    }
    fail("the window's pixels did not settle");
}

double clickToPixels(Display* display, Window window, const Point& point) {
    const xdriver::Geometry frame = xdriver::windowGeometry(display, window);
    xdriver::hoverPointer(display, frame.x + point.x, frame.y + point.y);
    const auto before = stillProbe(display, window, point);
    const auto start = Clock::now();
    xdriver::clickButton(display, 1);
    while (Clock::now() - start < CLICK_BOUND) {
        if (probe(display, window, point) != before)
            return FractionalMs(Clock::now() - start).count();
        std::this_thread::sleep_for(CLICK_POLL);
    }
    fail("a click changed no pixels");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: x11_measure PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    std::string error;
    if (!xdriver::makeDirectories(X11_MEASURE_OUTPUT_DIR))
        fail("cannot create " + std::string(X11_MEASURE_OUTPUT_DIR));
    if (!xdriver::startXServer(server, std::string(X11_MEASURE_OUTPUT_DIR) + "/xvfb.log", error))
        fail(error);
    Display* display = xdriver::connectToServer(server, error);
    if (display == nullptr) fail(error);

    double startupMs = 0;
    const Window window =
        startProgram(display, argv[1], std::vector<std::string>(argv + 2, argv + argc), startupMs);
    const long rssKib = settledResidentKib();

    std::vector<double> latencies;
    for (const Point& point : CLICK_POINTS)
        latencies.push_back(clickToPixels(display, window, point));
    const double firstClickMs = latencies.front();
    const double warmClickMs =
        median(std::vector<double>(latencies.begin() + WARM_FROM, latencies.end()));
    const double clickMs = median(latencies);
    const long rssAfterKib = settledResidentKib();

    xdriver::killProcess(program);
    XCloseDisplay(display);
    xdriver::stopXServer(server);
    std::printf("%.3f %ld %.3f %.3f %.3f %ld\n", startupMs, rssKib, clickMs, firstClickMs,
                warmClickMs, rssAfterKib);
    return 0;
}
