// Bursts of input, sent with XTest as fast as the server takes them: nothing
// may be lost, doubled or handled out of order. After each burst the window
// must show what a model of the program, written here from how it is meant to
// behave, predicts for the whole sequence, and glsketch's resident memory must
// not grow with each burst repeated. Each test prints its figures on a "[ burst ]" line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <sstream>

#include "session.h"

namespace e2e {
namespace {

constexpr int TABLE_SIZE = 20;  // shapes shown at most; the 21st placement starts over
constexpr int SIDES_STEP = 5;
constexpr int SIDES_MIN = 5;
constexpr int SIDES_MAX = 60;

// Lines placed by the warm-up before each burst.
constexpr int WARM_UP_CLICKS = 100;

// The program's state as far as the picture shows it.
class Model {
  public:
    // After the warm-up, which placed lines and erased them.
    Model() {
        for (int k = 0; k < WARM_UP_CLICKS; ++k)
            nextLineAngle();
    }

    void choose(MainEntry kind) { pen = kind; }

    // A left press at a canvas point.
    void place(Point canvas) {
        if (shown.size() == TABLE_SIZE) shown.clear();
        Shape shape{pen, RED, canvas.x, canvas.y};
        if (pen == LINE) shape.angle = nextLineAngle();
        shown.push_back(shape);
    }

    void key(char c) {
        if (c == 'I') sides = std::min(sides + SIDES_STEP, SIDES_MAX);
        if (c == 'i') sides = std::max(sides - SIDES_STEP, SIDES_MIN);
    }

    std::vector<Shape> picture() const {
        std::vector<Shape> shapes = shown;
        for (Shape& shape : shapes)
            shape.circleSides = sides;
        return shapes;
    }

  private:
    // Every line takes the next number of the classic linear congruential
    // generator, started at 1 with the program and never reseeded.
    double nextLineAngle() {
        random = random * 214013u + 2531011u;
        const int draw = static_cast<int>((random >> 16) & 0x7FFFu);
        return 2.0 * draw * 3.14159265358979 / 32768.0;
    }

    std::uint32_t random = 1;
    MainEntry pen = LINE;
    int sides = 40;
    std::vector<Shape> shown;
};

// A generous bound for the program to work through a whole burst, before scaling.
constexpr xdriver::Milliseconds BURST_BOUND{60000};

// The burst is sent three times. The first round has the program take what
// it keeps for good (the GL library's buffers, freeglut's menus), however
// long a loaded machine makes that take; a leak then grows resident memory
// in each later round alike. So the lesser growth over rounds two and three
// must stay within what the allocator's settling moves: a leak of a kilobyte
// per action shows in every burst. LeakSanitizer, in the sanitizer run, finds
// smaller leaks exactly.
constexpr int ROUNDS_SENT = 3;
constexpr long RSS_GROWTH_PER_ROUND_ALLOWED_KIB = 2048;

using Clock = std::chrono::steady_clock;

// A distinct window point for each of thousands of clicks: the twenty grid
// spots, shifted by one pixel more for every round of twenty, so that the
// twenty shapes shown at any time never touch.
Point distinctPoint(int k) {
    const int round = k / TABLE_SIZE;
    const Point spot = gridPoint(k % TABLE_SIZE);
    return Point{spot.x + round % 10 - 5, spot.y + round / 10 % 10 - 5};
}

class Burst : public Session {
  protected:
    // Sends what queue() queues (it returns how many events) as one burst, then
    // waits for the picture predict(1, -1) gives. predict(rounds, k) is the
    // picture after that many bursts, had action k of the last been lost: for
    // each k in telling, the window must not show predict(1, k), which proves
    // that the picture would tell such a loss. Then the burst goes twice
    // more, each time checked whole, for the memory it may cost.
    void send(const std::string& name, int actions, const std::function<int()>& queue,
              const std::function<std::vector<Shape>(int rounds, int lost)>& predict,
              const std::vector<int>& telling) {
        long resident[ROUNDS_SENT + 1] = {xdriver::residentKilobytes(program.pid)};
        const Clock::time_point start = Clock::now();
        const int events = queue();
        xdriver::finishBurst(display);
        const double sent = secondsSince(start);
        expectPicture(predict(1, -1), "after the burst of " + name, BURST_BOUND);
        const bool shown = !HasFailure();
        const double handled = secondsSince(start);
        resident[1] = xdriver::residentKilobytes(program.pid);
        const xdriver::Image first = picture;

        for (int round = 2; round <= ROUNDS_SENT && shown; ++round) {
            queue();
            xdriver::finishBurst(display);
            ASSERT_NO_FATAL_FAILURE(
                expectPicture(predict(round, -1),
                              "after burst " + std::to_string(round) + " of " + name, BURST_BOUND));
            resident[round] = xdriver::residentKilobytes(program.pid);
        }

        std::ostringstream figures;
        figures << std::fixed << std::setprecision(2) << name << ": " << actions << " actions, "
                << events << " events sent in " << sent << " s, shown after " << handled
                << " s; events lost: " << (shown ? "0" : "some, see above") << "; VmRSS "
                << resident[0] << " KiB before, then after each of " << ROUNDS_SENT << " bursts:";
        for (int round = 1; round <= ROUNDS_SENT; ++round)
            figures << " " << resident[round];
        figures << " KiB";
        std::cout << "[ burst    ] " << figures.str() << std::endl;
        RecordProperty("burst", figures.str());
        ASSERT_TRUE(shown);

        for (const int lost : telling) {
            EXPECT_FALSE(pictureProblems(first, predict(1, lost)).empty())
                << "the picture would be the same had action " << lost << " of " << name
                << " been lost, so it cannot tell that none was";
        }
        ASSERT_GT(resident[0], 0) << "cannot read glsketch's resident memory";
        // Built with AddressSanitizer, as glsketch is in the same tree, freed
        // memory is held back from reuse to catch use after free, and resident
        // memory grows with what the program frees. There LeakSanitizer checks
        // instead, exactly, when the session ends.
#ifndef __SANITIZE_ADDRESS__
        const long growth = std::min(resident[2] - resident[1], resident[3] - resident[2]);
        EXPECT_LE(growth, RSS_GROWTH_PER_ROUND_ALLOWED_KIB)
            << "glsketch's resident memory grew by " << resident[2] - resident[1] << " and "
            << resident[3] - resident[2] << " KiB over the second and third bursts of " << name;
#endif
    }

    // Screen point of a window point; the window does not move during a burst.
    Point onScreen(Point point) const {
        return Point{origin.x + point.x, origin.y + point.y};
    }

    int queueClick(Point window, unsigned button = 1) {
        const Point screen = onScreen(window);
        xdriver::queueMotion(display, screen.x, screen.y);
        xdriver::queueButton(display, button, true);
        xdriver::queueButton(display, button, false);
        return 3;
    }

    // The first heavy drawing makes the GL library take memory that it keeps
    // for good, about 20 MiB here. A short burst of each kind first, so that
    // the burst measured shows only what its own events cost.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Session::SetUp());
        const xdriver::Geometry where = geometry();
        origin = Point{where.x, where.y};
        for (int k = 0; k < WARM_UP_CLICKS; ++k)
            queueClick(distinctPoint(k));
        for (int k = 0; k < 10; ++k)
            xdriver::queueResize(display, window, WINDOW_WIDTH + 20 * k, WINDOW_HEIGHT + 20 * k);
        xdriver::queueResize(display, window, WINDOW_WIDTH, WINDOW_HEIGHT);
        xdriver::finishBurst(display);
        ASSERT_TRUE(xdriver::waitUntil([&] { return geometry().height == WINDOW_HEIGHT; }));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(ERASE));
        ASSERT_NO_FATAL_FAILURE(expectPicture({}, "after the warm-up and \"Erase\""));
    }

    static double secondsSince(Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    Point origin{0, 0};
};

TEST_F(Burst, TwoThousandClicksAtDistinctPoints) {
    constexpr int CLICKS = 2000;
    auto predict = [&](int rounds, int lost) {
        Model model;
        for (int round = 1; round <= rounds; ++round) {
            for (int k = 0; k < CLICKS; ++k) {
                if (round < rounds || k != lost) model.place(canvasPoint(distinctPoint(k)));
            }
        }
        return model.picture();
    };
    send("2000 left clicks", CLICKS,
         [&] {
             int events = 0;
             for (int k = 0; k < CLICKS; ++k)
                 events += queueClick(distinctPoint(k));
             return events;
         },
         predict, {0, CLICKS / 2, CLICKS - 1});
}

TEST_F(Burst, FiveHundredKeysMixingCapitalISmallIAndOthers) {
    // Circles to show the segment count, placed first.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CIRCLE));
    const int spots[] = {0, 4, 15, 19};
    Model setUp;
    setUp.choose(CIRCLE);
    for (const int spot : spots)
        setUp.place(placeAt(gridPoint(spot)));
    ASSERT_NO_FATAL_FAILURE(expectPicture(setUp.picture(), "four circles"));

    // From 40 sides down to 10, then a walk between 10 and 20, where five
    // sides more or fewer visibly change a circle; even with one key lost the
    // walk would stay clear of the limits, where a key can change nothing. A
    // third of the keys are others, which change nothing. Back to 10 at the end.
    constexpr int KEYS = 500;
    std::string keys = "iiiiii";
    const std::string others = "xq5 J.";
    int sides = 10;
    std::uint32_t state = 7;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % 6);
    };
    while (static_cast<int>(keys.size()) < KEYS - 3) {
        const int roll = next();
        char key;
        if (roll < 2)
            key = others[static_cast<std::size_t>(next())];
        else if (sides == 10 || (roll % 2 == 0 && sides < 20))
            key = 'I';
        else
            key = 'i';
        if (key == 'I') sides += SIDES_STEP;
        if (key == 'i') sides -= SIDES_STEP;
        keys += key;
    }
    while (sides != 10) {
        keys += sides < 10 ? 'I' : 'i';
        sides += sides < 10 ? SIDES_STEP : -SIDES_STEP;
    }
    while (static_cast<int>(keys.size()) < KEYS)
        keys += 'x';
    ASSERT_EQ(static_cast<int>(keys.size()), KEYS);

    // A last circle, placed after the keys: once it shows, every key has been handled.
    const Point last = gridPoint(7);
    auto predict = [&](int rounds, int lost) {
        Model model = setUp;
        for (int round = 1; round <= rounds; ++round) {
            for (int k = 0; k < KEYS; ++k) {
                if (round < rounds || k != lost) model.key(keys[static_cast<std::size_t>(k)]);
            }
            model.place(canvasPoint(last));
        }
        return model.picture();
    };
    const int lastChange = static_cast<int>(keys.find_last_of("Ii"));
    const int middleChange = static_cast<int>(keys.find_first_of("Ii", KEYS / 2));
    send("500 key presses", KEYS + 1,
         [&] {
             const xdriver::Geometry where = geometry();
             // Without a window manager, the keyboard focus follows the pointer.
             const Point inside = onScreen(Point{where.width - 3, where.height - 3});
             xdriver::queueMotion(display, inside.x, inside.y);
             const int events =
                 std::accumulate(keys.begin(), keys.end(), 1, [&](int sum, char key) {
                     return sum + xdriver::queueCharacter(display, key);
                 });
             return events + queueClick(last);
         },
         predict, {0, middleChange, lastChange});
}

TEST_F(Burst, TwoHundredResizesWithAClickAfterEach) {
    if (!programPlatform().resizedThroughX)
        GTEST_SKIP() << "it resizes through the X server, which a Windows program ignores "
                        "(Resize drags its frame instead)";
    // Heights change by at least 53 pixels from one resize to the next, so a
    // click handled with a stale height lands visibly elsewhere. Each click is
    // aimed at the same canvas point, whatever the height, as a grid spot.
    constexpr int RESIZES = 200;
    auto width = [](int k) { return WINDOW_WIDTH + k * 37 % 260; };
    auto height = [](int k) { return WINDOW_HEIGHT + k * 53 % 220; };
    auto target = [](int k) {
        const Point spot = distinctPoint(k);
        return Point{spot.x, WINDOW_HEIGHT - spot.y};
    };
    auto pointer = [&](int k) { return Point{target(k).x, height(k) - target(k).y}; };
    auto predict = [&](int rounds, int lost) {
        Model model;
        for (int round = 1; round <= rounds; ++round) {
            for (int k = 0; k < RESIZES; ++k) {
                // A lost resize leaves the height before it for the click after it.
                const bool gone = round == rounds && k == lost && k > 0;
                const int shownHeight = gone ? height(k - 1) : height(k);
                model.place(Point{pointer(k).x, shownHeight - pointer(k).y});
            }
        }
        return model.picture();
    };
    send("200 resizes with a click after each", 2 * RESIZES,
         [&] {
             int events = 0;
             for (int k = 0; k < RESIZES; ++k) {
                 xdriver::queueResize(display, window, width(k), height(k));
                 events += 1 + queueClick(pointer(k));
             }
             return events;
         },
         predict, {RESIZES - TABLE_SIZE, RESIZES - 1});
    const xdriver::Geometry where = geometry();
    EXPECT_EQ(where.width, width(RESIZES - 1));
    EXPECT_EQ(where.height, height(RESIZES - 1));
}

TEST_F(Burst, TheMenuOpenedAndDismissedAHundredTimesWithAClickBetween) {
    // The right button opens the menu at the top-right corner; a left click
    // far from it, at the lower-left corner, dismisses it and places nothing;
    // then a left click places a line.
    //
    // The only pauses: the dismissing click is sent once the menu shows, and
    // the next round once it has gone, as a person sees the menu before
    // dismissing it. freeglut 3.4 shows a menu only after it has handled every
    // event that came in with the click that opened it, but hides it at once:
    // a menu dismissed before it was drawn is shown afterwards all the same,
    // and stays on screen, dead, until a menu is opened again.
    constexpr int ROUNDS = 100;
    const xdriver::Geometry where = geometry();
    const Point opener{where.width - 3, 3};
    const Point dismisser{5, where.height - 5};
    auto predict = [&](int bursts, int lost) {
        Model model;
        for (int burst = 1; burst <= bursts; ++burst) {
            for (int k = 0; k < ROUNDS; ++k) {
                // Had the menu not opened, the dismissing click would have placed a line.
                if (burst == bursts && k == lost) model.place(canvasPoint(dismisser));
                model.place(canvasPoint(distinctPoint(k)));
            }
        }
        return model.picture();
    };
    send("the menu opened and dismissed 100 times", 3 * ROUNDS,
         [&] {
             int events = 0;
             for (int k = 0; k < ROUNDS; ++k) {
                 events += queueClick(opener, 3);
                 xdriver::finishBurst(display);
                 if (!xdriver::waitUntil(
                         [&] { return xdriver::findMenuWindows(display).size() == 1; })) {
                     ADD_FAILURE() << "the right button did not open the menu in round " << k;
                     break;
                 }
                 events += queueClick(dismisser);
                 events += queueClick(distinctPoint(k));
                 xdriver::finishBurst(display);
                 if (!xdriver::waitUntil(
                         [&] { return xdriver::findMenuWindows(display).empty(); })) {
                     ADD_FAILURE() << "a click beside the menu did not dismiss it in round " << k;
                     break;
                 }
             }
             return events;
         },
         predict, {0, ROUNDS - 1});
    EXPECT_TRUE(xdriver::waitUntil([&] { return xdriver::findMenuWindows(display).empty(); }))
        << "a menu is still open";
}

}  // namespace
}  // namespace e2e
