/*
 * Drives one glsketch process through its desktop and judges it by the pixels of its window. SetUp
 * starts the desktop and then launch(), which must succeed before a step can use display, window
 * or program; TearDown ends whatever still runs and stops the desktop last. Steps such as
 * placeAt() return canvas coordinates, tests collect them as Shapes, and expectPicture() grabs the
 * window until pictureProblems() finds nothing wrong with them. Window points count y from the top
 * and canvas points from the bottom, so each crossing between the two subtracts y from the present
 * height. Waits poll for a condition with a bound, and failures save the picture under
 * outputPrefix.
 */
#include "session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <numeric>
#include <sstream>

namespace e2e {

namespace {

constexpr double PI = 3.14159265358979323846;

// How far a lit pixel's centre may lie from the ideal outline, and how far an
// ideal point may lie from the nearest lit pixel of its colour. A one pixel
// wide line lights, in each column (or row) it crosses, the pixel whose centre
// is nearest, at most half a pixel off, and may leave out its last pixel.
constexpr double LIT_TOLERANCE = 1.0;
constexpr double DRAWN_TOLERANCE = 2.0;

// Such a line lights about one pixel per step along each edge's longer axis;
// an outline drawn thicker lights about twice as many.
constexpr double PIXELS_PER_STEP = 1.15;
constexpr int MARGIN = 3;  // pixels around a shape's box that belong to it

// Problems listed before the rest is only counted.
constexpr int PROBLEMS_SHOWN = 8;

// One straight edge in picture coordinates. The ends are kept as fractions, because rounding them
// here would use up part of the pixel tolerances.
struct Segment {
    double x0, y0, x1, y1;
};

// The shape's outline in picture coordinates: x right, y down from the top row,
// a pixel (px, py) covering [px, px + 1) × [py, py + 1).
std::vector<Segment> outline(const Shape& shape, int pictureHeight) {
    const double cx = shape.x;
    // Canvas y counts up from the bottom edge, so in a picture 480 high a shape at y 65 has its
    // centre 415 below the top.
    const double cy = pictureHeight - shape.y;
    auto corner = [&](double angle, double& x, double& y) {
        x = cx + RADIUS * std::cos(angle);
        // The sine is subtracted because picture y grows downwards: the corner at 90 degrees lies
        // 50 pixels above the centre, as it does on the canvas.
        y = cy - RADIUS * std::sin(angle);
    };
    std::vector<Segment> segments;
    if (shape.kind == LINE) {
        Segment s;
        corner(shape.angle, s.x0, s.y0);
        // The second end is half a turn on, which makes the line a diameter through the centre, 2
        // × RADIUS = 100 pixels long at any angle.
        corner(shape.angle + PI, s.x1, s.y1);
        segments.push_back(s);
        return segments;
    }
    // Holds for CIRCLE only; the other kinds replace it below. A circle left at the default 0 gets
    // no segments at all, so nothing of it is looked for and its lit pixels are reported as stray.
    int sides = shape.circleSides;
    if (shape.kind == TRIANGLE) sides = 3;
    if (shape.kind == SQUARE) sides = 4;
    if (shape.kind == PENTAGON) sides = 5;
    for (int k = 0; k < sides; ++k) {
        Segment s;
        corner(2 * PI * k / sides, s.x0, s.y0);
        // For the last k the angle is a full turn, which closes the outline at the first corner. A
        // square has its corners at 0, 90, 180 and 270 degrees.
        corner(2 * PI * (k + 1) / sides, s.x1, s.y1);
        segments.push_back(s);
    }
    return segments;
}

double distanceToSegment(double px, double py, const Segment& s) {
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    const double lengthSquared = dx * dx + dy * dy;
    // t is where the point projects onto the segment, 0 at the first end and 1 at the second. A
    // segment without length would divide by zero, so t stays 0 and the distance is that to its
    // first end.
    double t = lengthSquared > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / lengthSquared : 0;
    // Clamping keeps the nearest point on the segment rather than on the endless line through it:
    // for (0, 0) to (10, 0) and the point (13, 4), t drops from 1.3 to 1 and the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

double distanceToOutline(double px, double py, const std::vector<Segment>& segments) {
    // Larger than any distance within a picture, so an outline without segments is near no pixel.
    double nearest = 1e9;
    for (const Segment& s : segments)
        nearest = std::min(nearest, distanceToSegment(px, py, s));
    return nearest;
}

// Whether a pixel of the colour has its centre within tolerance of (x, y).
bool litNear(const xdriver::Image& picture, double x, double y, std::uint32_t colour) {
    // With a tolerance of 2 the loops visit a block of 5 × 5 pixels around the point; the distance
    // test below then drops the block's corners that are too far off.
    const int reach = static_cast<int>(std::ceil(DRAWN_TOLERANCE));
    for (int py = static_cast<int>(y) - reach; py <= static_cast<int>(y) + reach; ++py) {
        for (int px = static_cast<int>(x) - reach; px <= static_cast<int>(x) + reach; ++px) {
            // Pixels outside the picture count as unlit, so a shape reaching more than the
            // tolerance past the window's edge is reported as not drawn there.
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
            if (picture.at(px, py) == colour &&
                std::hypot(px + 0.5 - x, py + 0.5 - y) <= DRAWN_TOLERANCE)
                return true;
        }
    }
    return false;
}

std::string hex(std::uint32_t colour) {
    std::ostringstream text;
    // setw holds for the next value only, so the padding goes to the colour: green reads 0x00FF00.
    // The prefix is written as text, which uppercase leaves alone.
    text << "0x" << std::uppercase << std::hex << std::setw(6) << std::setfill('0') << colour;
    return text.str();
}

const char* kindName(MainEntry kind) {
    switch (kind) {
    case LINE: return "line";
    case TRIANGLE: return "triangle";
    case SQUARE: return "square";
    case PENTAGON: return "pentagon";
    case CIRCLE: return "circle";
    default: return "?";
    }
}

// Needs a running test, since GoogleTest gives no test info outside one. Parameterised tests have
// '/' in their names; left in, it would make outputPrefix point into folders that nobody created.
std::string testName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

}  // namespace

double lineAngle(int lineNumber) {
    return 2.0 * LINE_DRAWS[lineNumber] * PI / 32768.0;
}

std::string describe(const Shape& shape) {
    std::ostringstream text;
    text << hex(shape.colour) << " " << kindName(shape.kind);
    if (shape.kind == CIRCLE) text << " of " << shape.circleSides << " sides";
    text << " centred at canvas (" << shape.x << ", " << shape.y << ")";
    return text.str();
}

std::vector<std::string> pictureProblems(const xdriver::Image& picture,
                                         const std::vector<Shape>& shapes) {
    // Three passes follow: from each outline to the pixels, from each lit pixel to the outlines,
    // and a count of pixels per outline. The first alone would accept extra pixels, and the first
    // two together a line drawn slightly too thick.
    std::vector<std::string> problems;
    std::vector<std::vector<Segment>> outlines;
    outlines.reserve(shapes.size());
    std::transform(shapes.begin(), shapes.end(), std::back_inserter(outlines),
                   [&](const Shape& shape) { return outline(shape, picture.height); });

    // Every outline is drawn, in its colour.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        int missing = 0;
        int samples = 0;
        double firstX = 0;
        double firstY = 0;
        for (const Segment& s : outlines[i]) {
            const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
            // Rounding up puts the samples at most one pixel apart, so no longer gap is stepped
            // over. The minimum of 1 keeps the divisions by steps defined for an edge without
            // length.
            const int steps = std::max(1, static_cast<int>(std::ceil(length)));
            // Both ends are sampled, so a corner shared by two edges counts twice in samples and,
            // if it is not drawn, twice in missing.
            for (int k = 0; k <= steps; ++k) {
                const double x = s.x0 + (s.x1 - s.x0) * k / steps;
                const double y = s.y0 + (s.y1 - s.y0) * k / steps;
                ++samples;
                if (litNear(picture, x, y, shapes[i].colour)) continue;
                if (missing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        if (missing > 0) {
            std::ostringstream text;
            text << describe(shapes[i]) << ": " << missing << " of " << samples
                 << " points of its outline are not drawn in its colour, the first near x "
                 << static_cast<int>(firstX) << ", row " << static_cast<int>(firstY)
                 << " from the top";
            problems.push_back(text.str());
        }
    }

    // No pixel is lit beyond the outlines, and each lit one has its outline's colour.
    int stray = 0;
    std::vector<int> lit(shapes.size(), 0);
    for (int py = 0; py < picture.height; ++py) {
        for (int px = 0; px < picture.width; ++px) {
            const std::uint32_t colour = picture.at(px, py);
            if (colour == BLACK) continue;
            int nearest = -1;
            // Starting at the tolerance makes one comparison do two jobs: it rejects outlines too
            // far away and then keeps the nearest of the rest. At equal distance the later shape
            // wins.
            double nearestDistance = LIT_TOLERANCE;
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                if (shapes[i].colour != colour) continue;
                // The half pixel moves from the pixel's top-left corner to its centre, which is
                // what the tolerance is measured from.
                const double distance = distanceToOutline(px + 0.5, py + 0.5, outlines[i]);
                if (distance > nearestDistance) continue;
                nearest = static_cast<int>(i);
                nearestDistance = distance;
            }
            if (nearest >= 0) {
                // Each pixel is credited to one shape only, so where outlines of the same colour
                // cross, it is not counted against both in the width check.
                ++lit[static_cast<std::size_t>(nearest)];
                continue;
            }
            // The count goes on after the listing stops: with 11 stray pixels, 8 are listed and
            // the line after the loops reports 3 more.
            if (stray++ < PROBLEMS_SHOWN) {
                problems.push_back("pixel at x " + std::to_string(px) + ", row " +
                                   std::to_string(py) + " from the top is " + hex(colour) +
                                   " but lies on no expected outline of that colour");
            }
        }
    }
    if (stray > PROBLEMS_SHOWN) {
        problems.push_back("and " + std::to_string(stray - PROBLEMS_SHOWN) + " more such pixels");
    }

    // Each outline is one pixel wide.
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const double steps = std::accumulate(
            outlines[i].begin(), outlines[i].end(), 0.0, [](double sum, const Segment& s) {
                return sum + std::max(std::fabs(s.x1 - s.x0), std::fabs(s.y1 - s.y0));
            });
        // The added 3 leaves room for doubled corner and end pixels where the percentage gives
        // little. A square has four edges of 50 steps, so 200 in all and a limit of 233, while a
        // double-width outline would light about 400.
        if (lit[i] > PIXELS_PER_STEP * steps + 3) {
            problems.push_back(describe(shapes[i]) + ": " + std::to_string(lit[i]) +
                               " pixels lit where a one pixel wide outline lights about " +
                               std::to_string(static_cast<int>(steps)));
        }
    }
    return problems;
}

bool sameAround(const xdriver::Image& a, const xdriver::Image& b, const Shape& shape) {
    // The box is 2 × 53 + 1 = 107 pixels a side before it is cut off at the picture's edges. If
    // nothing of it lies inside the picture, no pixel is compared and the pictures count as the
    // same.
    const int reach = RADIUS + MARGIN;
    const int cy = a.height - shape.y;
    for (int py = std::max(0, cy - reach); py <= std::min(a.height - 1, cy + reach); ++py) {
        for (int px = std::max(0, shape.x - reach); px <= std::min(a.width - 1, shape.x + reach);
             ++px) {
            if (a.at(px, py) != b.at(px, py)) return false;
        }
    }
    return true;
}

// A picture without pixels also gives 0, so a caller that wants a black window must check that the
// grab has a size, as launch() does.
int countLit(const xdriver::Image& picture) {
    return static_cast<int>(std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                          [](std::uint32_t c) { return c != BLACK; }));
}

Point gridPoint(int i) {
    // Columns are 120 apart and rows 110, more than the 100 pixels a shape can span. Index 12 is
    // column 2 of row 2, (310, 285); index 20 would fall at y 505, below a window 480 high.
    return Point{70 + 120 * (i % 5), 65 + 110 * (i / 5)};
}

// ---- The fixture -------------------------------------------------------------

void Session::SetUp() {
    // The same tests driving two programs at once (two ARM ports) each keep
    // their pictures, logs and the program's output in a folder of their own.
    const char* ownFolder = std::getenv("GLSKETCH_E2E_OUTPUT_DIR");
    // A variable that is set but empty counts as unset, and the folder built into the program is
    // used instead.
    const std::string folder =
        ownFolder != nullptr && *ownFolder != '\0' ? ownFolder : GLSKETCH_E2E_OUTPUT_DIR;
    ASSERT_TRUE(xdriver::makeDirectories(folder)) << "cannot create " << folder;
    // Set before the desktop starts, because the desktop, the program's logs and the saved
    // pictures all build their file names from it.
    outputPrefix = folder + "/" + testName();
    std::string error;
    desktop = makeDesktop();
    ASSERT_TRUE(desktop->start(outputPrefix, error))
        << "the desktop (" << desktop->name() << ") did not start: " << error;
    display = desktop->display();
    ASSERT_NO_FATAL_FAILURE(launch());
}

// GoogleTest runs this even when SetUp failed, so each part first checks that what it ends was
// started. A quitChecked session was already judged by quit() or expectEnded().
void Session::TearDown() {
    bool endedHere = false;
    if (program.pid > 0 && !quitChecked) {
        // Nothing has ended the program on purpose at this point, so a process that is gone counts
        // as a failure even if its status is 0.
        if (!xdriver::isRunning(program)) {
            ADD_FAILURE() << "glsketch ended before the test did: "
                          << xdriver::describeStatus(program.status);
            expectSilent();
        } else if (!HasFatalFailure()) {
            // Ending it as a person does lets it flush anything it may have written.
            quit();
        } else {
            // After a failed step the session's state is unknown.
            xdriver::killProcess(program);
            endedHere = true;
            expectSilent();
        }
    }
    // Under an emulator or Wine, how the program was started is part of what
    // failed: the whole command line, and how the process ended.
    if (HasFailure() && program.pid > 0) {
        std::ostringstream command;
        for (const std::string& word : xdriver::programCommand(executable, arguments))
            command << (command.tellp() > 0 ? " " : "") << word;
        std::string end = "was still running when the test ended";
        if (program.ended) {
            end = std::string(endedHere ? "was ended by the test: " : "") +
                  xdriver::describeStatus(program.status);
        }
        std::cout << "glsketch ran as: " << command.str() << "\nand " << end << "\n";
    }
    if (desktop) desktop->stop();
    // The connection belongs to the desktop, which has just been stopped, so the pointer must not
    // be used any more.
    display = nullptr;
}

void Session::launch() {
    std::string error;
    // The counter gives each launch within a test its own log files, so a second start does not
    // overwrite what the first one wrote.
    const std::string prefix = outputPrefix + ".glsketch" + std::to_string(++launches);
    ASSERT_TRUE(xdriver::launchProgram(program, executable, arguments, desktop->displayName(),
                                       prefix, error))
        << error;
    // Cleared so that a second launch in the same test cannot go on with the window of the program
    // before it.
    titled = 0;
    window = 0;
    // The wait also ends when the process dies, so a crash at start-up is reported at once instead
    // of after the whole bound. The two assertions below tell the cases apart.
    const bool shown = xdriver::waitUntil(
        [&] {
            return desktop->findWindow(WINDOW_TITLE, titled, window) ||
                   !xdriver::isRunning(program);
        },
        xdriver::STARTUP_BOUND);
    ASSERT_TRUE(xdriver::isRunning(program))
        << "glsketch ended at start-up: " << xdriver::describeStatus(program.status)
        << "; it said: " << xdriver::readFile(program.stderrPath);
    ASSERT_TRUE(shown && window != 0)
        << "no viewable window titled \"" << WINDOW_TITLE << "\" appeared; the windows:\n"
        << xdriver::describeWindows(display)
        << savePicture(xdriver::grabWindow(display, DefaultRootWindow(display)), "screen");
    // A relaunch after quit() finds this still true; without the reset TearDown would leave the
    // new program unchecked and running.
    quitChecked = false;
    // As on a compositing desktop: closing a menu must not redraw the picture
    // for the program, so every redraw the tests see is one it asked for.
    xdriver::keepContentsWhenCovered(display, window);

    // A black window alone does not show that the program draws: Wine shows a
    // Windows program's window black before the program gets to its event loop.
    // So the window is painted over and the program told to redraw it; until
    // the program does, it shows grey (or the server's patterned background).
    xdriver::askToRedraw(display, window);
    xdriver::Image blank;
    const bool cleared = xdriver::waitUntil([&] {
        blank = xdriver::grabWindow(display, window);
        // The width test comes first because a failed grab has no pixels and would pass as all
        // black.
        return blank.width > 0 && countLit(blank) == 0;
    });
    ASSERT_TRUE(cleared) << "the new window never turned black all over; "
                         << savePicture(blank, "start");
    // The black start serves as the last accepted picture until expectPicture() replaces it.
    picture = blank;
}

void Session::quit() {
    // Set before the steps, so that TearDown does not try the same Quit again when one of them
    // fails.
    quitChecked = true;
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(QUIT));
    ASSERT_TRUE(xdriver::waitForExit(program)) << "glsketch still runs after \"Quit\"";
    // Both sides are turned into text, so a mismatch shows how the process ended rather than a
    // bare number.
    EXPECT_EQ(xdriver::describeStatus(program.status), xdriver::describeStatus(0));
    expectSilent();
}

void Session::expectEnded(const std::string& how) {
    // Without this TearDown would report the program as having ended before the test did.
    quitChecked = true;  // the session ends here, not through the menu
    ASSERT_TRUE(xdriver::waitForExit(program)) << "glsketch still runs after " << how;
    EXPECT_EQ(xdriver::describeStatus(program.status), xdriver::describeStatus(0))
        << "after " << how;
    expectSilent();
}

// Expects the first line since launch, because the angle checked is lineAngle(0); call it before
// any other line is placed.
void Session::expectEndedBy(const std::string& how, bool menuOpen,
                            const std::function<void()>& end) {
    const Point centre = placeAt(gridPoint(12));
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{LINE, RED, centre.x, centre.y, lineAngle(0)}}, "before " + how));
    if (menuOpen) {
        xdriver::Geometry menu;
        ASSERT_NO_FATAL_FAILURE(openMenu(menu));
    }
    end();
    // end() is the test's own code and its assertions return only from itself, so a fatal failure
    // has to be looked for here before waiting on the program.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(expectEnded(how));
}

// The callers here come after the program has ended, so anything it flushed on its way out is
// already in the files.
void Session::expectSilent() const {
    EXPECT_EQ(xdriver::readFile(program.stdoutPath), "")
        << "glsketch wrote to standard output (" << program.stdoutPath << ")";
    EXPECT_EQ(xdriver::readFile(program.stderrPath), "")
        << "glsketch wrote to standard error (" << program.stderrPath << ")";
}

Point Session::canvasPoint(Point point) {
    // Reads the height afresh, so the result fits the window's size at the time of the call: at
    // height 480, window point (70, 415) is canvas point (70, 65). Convert again after a resize.
    return Point{point.x, geometry().height - point.y};
}

void Session::pointAt(Point point) {
    const xdriver::Geometry where = geometry();
    ASSERT_GT(where.width, 0) << "the window is gone";
    // The desktop moves the pointer in screen coordinates, hence the window's own position is
    // added.
    desktop->movePointer(where.x + point.x, where.y + point.y);
}

void Session::clickAt(Point point, unsigned button) {
    ASSERT_NO_FATAL_FAILURE(pointAt(point));
    desktop->clickButton(button);
}

Point Session::placeAt(Point point) {
    // ASSERT macros need a function returning void, so a failed click is only recorded here. The
    // caller still gets a point, and an ASSERT_NO_FATAL_FAILURE around the calling step stops the
    // test.
    clickAt(point, 1);
    return canvasPoint(point);
}

void Session::expectClicksLandUnderThePointer() {
    std::vector<Shape> shapes;
    // The outer points lie 55 pixels from the edges of a 640 × 480 window, which leaves 5 pixels
    // beside a line of radius 50 whatever its angle.
    for (const Point pointer : {Point{55, 55}, Point{320, 240}, Point{585, 425}}) {
        const Point centre = placeAt(pointer);
        // The number of shapes so far is the number of the line just placed, so this too must run
        // before any other line of the launch.
        shapes.push_back(
            Shape{LINE, RED, centre.x, centre.y, lineAngle(static_cast<int>(shapes.size()))});
        ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "a click at window point (" +
                                                          std::to_string(pointer.x) + ", " +
                                                          std::to_string(pointer.y) + ")"));
    }
}

void Session::placeTopAndBottomShapes(std::vector<Shape>& shapes) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    // In a window 480 high the square lands low on the left, at canvas (70, 65), and the line high
    // up, at canvas (320, 420). Both are expected in red, so no other colour may have been chosen
    // before.
    Point centre = placeAt(Point{70, 415});
    shapes.push_back(Shape{SQUARE, RED, centre.x, centre.y});
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(LINE));
    centre = placeAt(Point{320, 60});
    shapes.push_back(Shape{LINE, RED, centre.x, centre.y, lineAngle(0)});
}

void Session::openMenu(xdriver::Geometry& mainMenu) {
    openMenu(mainMenu, Point{geometry().width - 3, 3});
}

void Session::openMenu(xdriver::Geometry& mainMenu, Point at) {
    ASSERT_NO_FATAL_FAILURE(clickAt(at, 3));
    std::vector<Window> menus;
    ASSERT_TRUE(xdriver::waitUntil([&] {
        menus = xdriver::findMenuWindows(display);
        // Exactly one menu must be open, so a menu left over from an earlier step makes this one
        // fail.
        return menus.size() == 1;
    })) << "the right button opened "
        << menus.size() << " menus instead of one";
    mainMenu = xdriver::windowGeometry(display, menus[0]);
}

void Session::clickMenuEntry(const xdriver::Geometry& menu, int entry, int entries) {
    int x = 0;
    int y = 0;
    // The entry is a row counted from 0 at the top, and entries is the menu's number of rows; the
    // enums work as rows because they follow the menu's order.
    xdriver::menuEntryCentre(menu, entry, entries, x, y);
    desktop->hoverPointer(x, y);
    desktop->clickButton(1);
    // Waiting for the menus to go lets the next openMenu() start from none, and keeps a menu from
    // covering the next grab.
    ASSERT_TRUE(xdriver::waitUntil([&] { return xdriver::findMenuWindows(display).empty(); }))
        << "the menu stayed open after choosing its entry " << entry;
}

void Session::chooseFromMenu(MainEntry entry) {
    xdriver::Geometry mainMenu;
    ASSERT_NO_FATAL_FAILURE(openMenu(mainMenu));
    ASSERT_NO_FATAL_FAILURE(clickMenuEntry(mainMenu, entry, MAIN_ENTRIES));
}

void Session::chooseColour(ColourEntry entry) {
    xdriver::Geometry mainMenu;
    ASSERT_NO_FATAL_FAILURE(openMenu(mainMenu));
    int x = 0;
    int y = 0;
    xdriver::menuEntryCentre(mainMenu, COLOR, MAIN_ENTRIES, x, y);
    // The submenu opens once the menu has seen the pointer on "Color"; move
    // again now and then, as a person would, until it shows.
    std::vector<Window> menus;
    int polls = 0;
    ASSERT_TRUE(xdriver::waitUntil([&] {
        // The first poll hovers, and then every fiftieth does, which leaves the menu time to react
        // in between.
        if (polls++ % 50 == 0) desktop->hoverPointer(x, y);
        menus = xdriver::findMenuWindows(display);
        return menus.size() == 2;
    })) << "hovering \"Color\" did not open the colour submenu";
    const xdriver::Geometry submenu = xdriver::windowGeometry(display, menus[1]);
    // The second window found is taken to be the submenu; its place to the right of the main menu
    // confirms that before its rows are clicked.
    ASSERT_GE(submenu.x, mainMenu.x + mainMenu.width) << "the submenu is not right of the menu";
    ASSERT_NO_FATAL_FAILURE(clickMenuEntry(submenu, entry, COLOUR_ENTRIES));
}

void Session::resize(int width, int height) {
    // Both windows are passed on and the desktop picks the one it needs: sway, for one, addresses
    // the titled window and ignores the other.
    desktop->resize(titled, window, width, height);
}

void Session::typeKeys(const std::string& keys) {
    const xdriver::Geometry where = geometry();
    ASSERT_NO_FATAL_FAILURE(pointAt(Point{where.width - 3, where.height - 3}));
    for (char key : keys) {
        ASSERT_TRUE(desktop->typeCharacter(key)) << "no key types " << key;
    }
}

void Session::expectPicture(const std::vector<Shape>& shapes, const std::string& what,
                            xdriver::Milliseconds bound) {
    xdriver::Image grabbed;
    std::vector<std::string> problems;
    int matches = 0;
    xdriver::waitUntil(
        [&] {
            grabbed = xdriver::grabWindow(display, window);
            problems = grabbed.width > 0 ? pictureProblems(grabbed, shapes)
                                         : std::vector<std::string>{"the window cannot be read"};
            // Any problem sets the count back to 0, so a picture that is right for one grab and
            // wrong in the next is not accepted.
            matches = problems.empty() ? matches + 1 : 0;
            return matches == 2;
        },
        bound);
    if (matches == 2) {
        // Stored only on a match, so after a failure picture still holds the last one that was
        // right.
        picture = grabbed;
        return;
    }
    std::ostringstream message;
    message << what << ": the picture should show exactly " << shapes.size() << " shapes";
    for (const Shape& shape : shapes)
        message << "\n  " << describe(shape);
    message << "\nbut:";
    for (const std::string& problem : problems)
        message << "\n  " << problem;
    message << "\n" << savePicture(grabbed, "picture");
    FAIL() << message.str();
}

void Session::expectChangedAround(const xdriver::Image& before, const std::vector<Shape>& shapes,
                                  const std::string& what) {
    xdriver::Image grabbed;
    const Shape* unchanged = nullptr;
    xdriver::waitUntil([&] {
        grabbed = xdriver::grabWindow(display, window);
        unchanged = nullptr;
        // sameAround() reads both pictures at the same coordinates, so grabs of another size are
        // not compared.
        if (grabbed.width != before.width || grabbed.height != before.height) return false;
        const auto found = std::find_if(shapes.begin(), shapes.end(), [&](const Shape& shape) {
            return sameAround(before, grabbed, shape);
        });
        // All shapes must have changed within the same grab; the first one that has not is
        // remembered for the message.
        if (found != shapes.end()) unchanged = &*found;
        return unchanged == nullptr;
    });
    if (unchanged == nullptr && grabbed.width == before.width) return;
    FAIL() << what << ": the pixels around the "
           << (unchanged != nullptr ? describe(*unchanged) : std::string("shapes"))
           << " did not change; " << savePicture(before, "before") << "; "
           << savePicture(grabbed, "after");
}

// The counter keeps the names apart when a test saves several pictures. A failed write is returned
// as text instead of failing the test, because callers put the result into the message of a
// failure they are already reporting.
std::string Session::savePicture(const xdriver::Image& image, const std::string& label) {
    const std::string path = outputPrefix + "-" + std::to_string(++pictures) + "-" + label + ".png";
    std::string error;
    if (!xdriver::writePng(image, path, error)) return "the picture could not be saved: " + error;
    return "the window's picture is in " + path;
}

}  // namespace e2e
