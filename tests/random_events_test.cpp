// Long random sequences of toolkit events through the program's real
// callbacks, each checked against a small model of its own.
//
// The model below is written from what the program is meant to do, not from
// its code: after every event the program's state must match it, and every
// display must draw exactly the shapes the model holds.
//
//   GLSKETCH_RANDOM_EVENTS  how many events to send (default 1000000)
//   GLSKETCH_RANDOM_SEED    which sequence to send (default below)
//
// A failure names the seed, the shortest failing prefix of the sequence and a
// shrunk sequence that still fails, ready to be replayed by hand.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame.h"
#include "commands/commands.h"
#include "gl_recorder.h"
#include "model/drawing_state.h"
#include "model/placement.h"

namespace {

constexpr std::uint64_t DEFAULT_SEED = 20240601;
constexpr long DEFAULT_EVENTS = 1000000;

// The range of a window coordinate or size as X reports it (16-bit).
constexpr int X_MIN = -32768;
constexpr int X_MAX = 32767;

// --- Events -----------------------------------------------------------------

enum class EventType : std::uint8_t { Mouse, Reshape, Key, Menu, Display };

// Mouse: a = button, b = state, x, y. Reshape: a = width, b = height.
// Key: a = key code, x, y. Menu: a = value. Display: no arguments.
struct Event {
    EventType type;
    int a;
    int b;
    int x;
    int y;
};

std::string describe(const Event& e) {
    std::ostringstream out;
    switch (e.type) {
    case EventType::Mouse:
        out << "mouse(button " << e.a << ", state " << e.b << ", " << e.x << ", " << e.y << ")";
        break;
    case EventType::Reshape: out << "reshape(" << e.a << ", " << e.b << ")"; break;
    case EventType::Key: out << "key(" << e.a << ", " << e.x << ", " << e.y << ")"; break;
    case EventType::Menu: out << "menu(" << e.a << ")"; break;
    case EventType::Display: out << "display()"; break;
    }
    return out.str();
}

// SplitMix64: small, fast, and the same sequence on every platform, which
// the standard library's distributions do not promise.
std::uint64_t nextBits(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A number from lo to hi inclusive.
int between(std::uint64_t& state, int lo, int hi) {
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
    return static_cast<int>(lo + static_cast<std::int64_t>(nextBits(state) % span));
}

// A coordinate along a window side of the given size: inside, on either edge,
// just outside, at the ends of X's range, or anywhere in it.
int coordinate(std::uint64_t& state, int size) {
    switch (between(state, 0, 7)) {
    case 0: return 0;
    case 1: return size - 1;
    case 2: return between(state, 0, 1) == 0 ? -1 : size;
    case 3: return between(state, 0, 1) == 0 ? X_MIN : X_MAX;
    case 4: return between(state, X_MIN, X_MAX);
    default: return size > 0 ? between(state, 0, size - 1) : between(state, -2, 2);
    }
}

// A window side: empty, one pixel, odd, the usual, anything, or the largest.
int windowSide(std::uint64_t& state) {
    switch (between(state, 0, 5)) {
    case 0: return 0;
    case 1: return 1;
    case 2: return between(state, 0, X_MAX / 2) * 2 + 1;
    case 3: return between(state, 100, 2000);
    case 4: return between(state, 0, X_MAX);
    default: return X_MAX;
    }
}

// The events the toolkit can send, in proportions that keep the table busy:
// left presses fill it, erasing and wrapping empty it, displays check it.
std::vector<Event> makeEvents(std::uint64_t seed, long count) {
    std::uint64_t state = seed;
    std::vector<Event> events;
    events.reserve(static_cast<size_t>(count));
    int width = 640;  // the window as the last generated reshape left it
    int height = 480;
    // The toolkit's first events: the window's size, then a display.
    if (count > 0) events.push_back({EventType::Reshape, width, height, 0, 0});
    if (count > 1) events.push_back({EventType::Display, 0, 0, 0, 0});
    while (static_cast<long>(events.size()) < count) {
        const int pick = between(state, 0, 99);
        Event e{EventType::Display, 0, 0, 0, 0};
        if (pick < 40) {
            e.type = EventType::Mouse;
            // Mostly the five buttons GLUT names (left, middle, right, wheel),
            // sometimes any button X can number.
            const bool left = between(state, 0, 2) == 0;
            e.a = left                        ? GLUT_LEFT_BUTTON
                  : between(state, 0, 3) != 0 ? between(state, 0, 4)
                                              : between(state, 0, 254);
            e.b = between(state, 0, 3) == 0 ? GLUT_UP : GLUT_DOWN;
            e.x = coordinate(state, width);
            e.y = coordinate(state, height);
        } else if (pick < 43) {
            e.type = EventType::Reshape;
            e.a = width = windowSide(state);
            e.b = height = windowSide(state);
        } else if (pick < 63) {
            e.type = EventType::Key;
            // Half of them the two keys that do something, so the smoothness
            // keeps running into both of its bounds.
            e.a = between(state, 0, 1) == 0   ? between(state, 0, 255)
                  : between(state, 0, 1) == 0 ? 'I'
                                              : 'i';
            e.x = coordinate(state, width);
            e.y = coordinate(state, height);
        } else if (pick < 80) {
            e.type = EventType::Menu;
            // "Quit" ends the process; its own death test covers it.
            do {
                e.a = between(state, -5, 20);
            } while (e.a == MENU_QUIT);
        }
        events.push_back(e);
    }
    return events;
}

// --- The model --------------------------------------------------------------

constexpr double PI = 3.14159265358979;

struct ModelShape {
    int kind;
    float red;
    float green;
    float blue;
    int x;
    int y;
    float angle;
};

struct Model {
    int count = 0;
    int kind = 5;  // a line
    float red = 1.0f;
    float green = 0.0f;
    float blue = 0.0f;
    int segments = 40;
    std::uint32_t generator = 1;
    int height = 0;  // until the first reshape
    std::array<ModelShape, 20> shapes{};
};

// What one event should do to the model. Returns the number of redisplays
// the event should request.
int apply(Model& m, const Event& e) {
    switch (e.type) {
    case EventType::Mouse: {
        if (e.a != 0 || e.b != 0) return 0;  // only a left press places
        if (m.count == 20) m.count = 0;
        ModelShape& s = m.shapes[static_cast<size_t>(m.count)];
        s = ModelShape{m.kind, m.red, m.green, m.blue, e.x, m.height - e.y, s.angle};
        if (m.kind == 5) {
            m.generator = m.generator * 214013u + 2531011u;
            const int r = static_cast<int>((m.generator >> 16) & 0x7FFFu);
            s.angle = static_cast<float>(2.0 * r * PI / 32768.0);
        }
        m.count += 1;
        return 1;
    }
    case EventType::Reshape: m.height = e.b; return 0;
    case EventType::Key:
        if (e.a == 'I') m.segments = std::min(m.segments + 5, 60);
        if (e.a == 'i') m.segments = std::max(m.segments - 5, 5);
        return 1;
    case EventType::Menu: {
        static const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        if (e.a >= 1 && e.a <= 4) {
            m.red = colours[e.a - 1][0];
            m.green = colours[e.a - 1][1];
            m.blue = colours[e.a - 1][2];
        } else if (e.a >= 5 && e.a <= 9) {
            m.kind = e.a;
        } else if (e.a == 10) {
            m.count = 0;
            return 1;
        }
        return 0;
    }
    case EventType::Display: return 0;
    }
    return 0;
}

// Sides of a closed outline in the model.
int sides(const Model& m, int kind) {
    switch (kind) {
    case 6: return 4;
    case 7: return 5;
    case 9: return 3;
    default: return m.segments;
    }
}

// --- Checking the program against the model ---------------------------------

// Vertices are single precision at up to about 65 600 pixels from the origin,
// where one float step is 1/128 of a pixel.
constexpr double VERTEX_TOLERANCE = 0.02;

bool closeTo(double actual, double expected) {
    return std::fabs(actual - expected) <= VERTEX_TOLERANCE;
}

// One value of the program's state beside the model's.
struct Compared {
    const char* what;
    double actual;
    double expected;
};

std::string mismatch(const Compared& c) {
    std::ostringstream out;
    out << c.what << " is " << c.actual << ", model says " << c.expected;
    return out.str();
}

std::string describe(int kind, float red, float green, float blue, int x, int y, float angle) {
    std::ostringstream out;
    out << "kind " << kind << ", colour (" << red << ", " << green << ", " << blue << "), centre ("
        << x << ", " << y << "), angle " << angle;
    return out.str();
}

// Describes the first way the program differs from the model after event e,
// or returns an empty string when they agree.
std::string differences(const Model& m, const Event& e, int redisplays) {
    const Compared values[] = {
        {"shapeCount", double(shapeCount), double(m.count)},
        {"penKind", double(penKind), double(m.kind)},
        {"penRed", penRed, m.red},
        {"penGreen", penGreen, m.green},
        {"penBlue", penBlue, m.blue},
        {"circleSegments", double(circleSegments), double(m.segments)},
        {"randomState", double(randomState), double(m.generator)},
        {"windowHeight", double(windowHeight), double(m.height)},
        {"redisplay requests", double(recorder::count("glutPostRedisplay")), double(redisplays)},
    };
    const Compared* differing =
        std::find_if(std::begin(values), std::end(values),
                     [](const Compared& c) { return c.actual != c.expected; });
    if (differing != std::end(values)) return mismatch(*differing);
    for (int i = 0; i < m.count; ++i) {
        const ShapeRecord& s = shapes[i];
        const ModelShape& ms = m.shapes[static_cast<size_t>(i)];
        const bool same = s.kind == ms.kind && s.red == ms.red && s.green == ms.green &&
                          s.blue == ms.blue && s.x == ms.x && s.y == ms.y &&
                          (ms.kind != 5 || s.angle == ms.angle);
        if (!same)
            return "slot " + std::to_string(i) + " holds " +
                   describe(s.kind, s.red, s.green, s.blue, s.x, s.y, s.angle) + ", model says " +
                   describe(ms.kind, ms.red, ms.green, ms.blue, ms.x, ms.y, ms.angle);
    }

    // Nothing but a display draws, and nothing but a reshape touches the projection.
    const std::vector<recorder::Call>& calls = recorder::calls;
    if (e.type == EventType::Reshape) {
        const std::vector<std::string> expected = {"glViewport", "glMatrixMode", "glLoadIdentity",
                                                   "glOrtho",    "glMatrixMode", "glLoadIdentity"};
        if (recorder::callNames() != expected) return "reshape made other calls than expected";
        const std::vector<double> viewport = {0, 0, double(e.a), double(e.b)};
        const std::vector<double> ortho = {0, double(e.a), 0, double(e.b), 1, -1};
        if (calls[0].args != viewport) return "viewport does not cover the window";
        if (calls[3].args != ortho) return "projection is not one unit per pixel";
        return "";
    }
    if (e.type != EventType::Display) {
        const auto drawing = std::find_if(calls.begin(), calls.end(), [](const recorder::Call& c) {
            return c.name != "glutPostRedisplay";
        });
        return drawing == calls.end() ? "" : drawing->name + " called outside a display";
    }

    if (calls.empty() || calls.front().name != "glClear" || calls.back().name != "glFlush")
        return "display does not clear first and flush last";
    const std::vector<recorder::Primitive> drawn = recorder::primitives();
    if (static_cast<int>(drawn.size()) != m.count)
        return "display drew " + std::to_string(drawn.size()) + " shapes, model holds " +
               std::to_string(m.count);
    for (int i = 0; i < m.count; ++i) {
        const recorder::Primitive& p = drawn[static_cast<size_t>(i)];
        const ModelShape& ms = m.shapes[static_cast<size_t>(i)];
        const std::string where = "shape " + std::to_string(i) + ": ";
        if (p.red != ms.red || p.green != ms.green || p.blue != ms.blue)
            return where + "drawn in another colour";
        if (p.lineWidth != 1.0f) return where + "line width is not 1";
        const bool line = ms.kind == 5;
        if (p.mode != (line ? GL_LINES : GL_LINE_STRIP)) return where + "wrong primitive";
        const int n = line ? 1 : sides(m, ms.kind);
        if (static_cast<int>(p.vertices.size()) != n + 1)
            return where + std::to_string(p.vertices.size()) + " vertices, model expects " +
                   std::to_string(n + 1);
        // Every vertex lies on the circle of radius 50 around the centre:
        // a line's two ends at its angle and opposite it, a polygon's corners
        // at every multiple of its step, starting one step round.
        for (int j = 0; j <= n; ++j) {
            const double a = line ? ms.angle + j * PI : (j + 1) * 2 * PI / n;
            const recorder::Vertex& v = p.vertices[static_cast<size_t>(j)];
            if (!closeTo(v.x, ms.x + 50 * std::cos(a)) || !closeTo(v.y, ms.y + 50 * std::sin(a)))
                return where + "vertex " + std::to_string(j) + " is off its corner";
        }
    }
    return "";
}

// The program as the toolkit leaves it right after start-up.
void startProgram() {
    recorder::reset();
    initialize();
    randomState = 1;  // the generator is set once per process, not by initialize
    windowHeight = 0;
}

void send(const Event& e) {
    switch (e.type) {
    case EventType::Mouse: onMouse(e.a, e.b, e.x, e.y); break;
    case EventType::Reshape: onReshape(e.a, e.b); break;
    case EventType::Key: onKeyboard(static_cast<unsigned char>(e.a), e.x, e.y); break;
    case EventType::Menu: onMenu(e.a); break;
    case EventType::Display: onDisplay(); break;
    }
}

struct Failure {
    long index = -1;  // of the first event after which the program and model differ
    std::string what;
};

// Sends the events to a freshly started program, checking after each one.
// `fault`, when given, runs after every event to stand for a broken program.
Failure run(const std::vector<Event>& events, void (*fault)() = nullptr) {
    startProgram();
    Model model;
    for (size_t k = 0; k < events.size(); ++k) {
        recorder::calls.clear();
        send(events[k]);
        if (fault) fault();
        const int redisplays = apply(model, events[k]);
        std::string what = differences(model, events[k], redisplays);
        if (!what.empty()) return Failure{static_cast<long>(k), what};
    }
    return Failure{};
}

// Shrinks a failing sequence: drops ever smaller runs of events as long as
// what remains still fails, and cuts it after its first failure each time.
// Stops when no single event can go, or when the budget of replayed events
// is spent.
std::vector<Event> shrink(std::vector<Event> events, void (*fault)() = nullptr) {
    long budget = 20000000;
    size_t chunk = std::max<size_t>(events.size() / 2, 1);
    while (budget > 0) {
        bool removed = false;
        for (size_t start = 0; start < events.size() && budget > 0;) {
            const size_t end = std::min(events.size(), start + chunk);
            std::vector<Event> candidate(events.begin(), events.begin() + long(start));
            candidate.insert(candidate.end(), events.begin() + long(end), events.end());
            budget -= static_cast<long>(candidate.size());
            const Failure failure = run(candidate, fault);
            if (failure.index >= 0) {
                candidate.resize(static_cast<size_t>(failure.index) + 1);
                events = std::move(candidate);
                removed = true;
            } else {
                start = end;
            }
        }
        if (chunk == 1 && !removed) break;  // no single event can go
        if (!removed) chunk /= 2;
        chunk = std::min(chunk, std::max<size_t>(events.size() / 2, 1));
    }
    return events;
}

long eventCount() {
    const char* text = std::getenv("GLSKETCH_RANDOM_EVENTS");
    return text ? std::strtol(text, nullptr, 10) : DEFAULT_EVENTS;
}

std::uint64_t seed() {
    const char* text = std::getenv("GLSKETCH_RANDOM_SEED");
    return text ? std::strtoull(text, nullptr, 10) : DEFAULT_SEED;
}

std::string report(std::uint64_t usedSeed, const std::vector<Event>& events, const Failure& first,
                   const std::vector<Event>& shrunk) {
    std::ostringstream out;
    out << "seed " << usedSeed << ": after event " << first.index << " (" << first.what
        << "), so the shortest failing prefix is the first " << first.index + 1 << " of "
        << events.size() << " events\n"
        << "last events of that prefix:\n";
    for (long k = std::max(0L, first.index - 9); k <= first.index; ++k)
        out << "  " << k << ": " << describe(events[static_cast<size_t>(k)]) << "\n";
    out << "a shorter sequence that still fails, " << shrunk.size() << " events:\n";
    for (size_t k = 0; k < shrunk.size() && k < 200; ++k)
        out << "  " << describe(shrunk[k]) << "\n";
    if (shrunk.size() > 200) out << "  ...\n";
    return out.str();
}

TEST(RandomEvents, ProgramFollowsTheModelThroughALongRandomSequence) {
    const std::uint64_t usedSeed = seed();
    const long count = eventCount();
    ASSERT_GT(count, 0) << "GLSKETCH_RANDOM_EVENTS must be a positive number";
    std::cout << "sending " << count << " random events, seed " << usedSeed << std::endl;
    const std::vector<Event> events = makeEvents(usedSeed, count);

    const Failure failure = run(events);

    if (failure.index >= 0) {
        const std::vector<Event> prefix(events.begin(), events.begin() + failure.index + 1);
        ADD_FAILURE() << report(usedSeed, events, failure, shrink(prefix));
    }
}

TEST(RandomEvents, SequencesReachEveryCorner) {
    // Guards the generator: a sequence that never reaches these cases would
    // pass the test above without proving anything about them.
    const std::vector<Event> events = makeEvents(DEFAULT_SEED, 200000);
    std::array<bool, 256> keys{};
    std::array<bool, 26> menus{};
    bool buttons[5][2] = {};
    bool emptyWindow = false;
    bool tinyWindow = false;
    bool oddWindow = false;
    bool largestWindow = false;
    bool xMin = false;
    bool xMax = false;
    bool yMin = false;
    bool yMax = false;
    for (const Event& e : events) {
        switch (e.type) {
        case EventType::Mouse:
            if (e.a < 5) buttons[e.a][e.b] = true;
            xMin |= e.x == X_MIN;
            xMax |= e.x == X_MAX;
            yMin |= e.y == X_MIN;
            yMax |= e.y == X_MAX;
            break;
        case EventType::Reshape:
            emptyWindow |= e.a == 0 && e.b == 0;
            tinyWindow |= e.a == 1 || e.b == 1;
            oddWindow |= e.a % 2 == 1 && e.a > 1;
            largestWindow |= e.a == X_MAX && e.b == X_MAX;
            break;
        case EventType::Key: keys[static_cast<size_t>(e.a)] = true; break;
        case EventType::Menu: {
            const int slot = e.a + 5;  // values from -5
            menus[static_cast<size_t>(slot)] = true;
            break;
        }
        case EventType::Display: break;
        }
    }
    for (int key = 0; key < 256; ++key)
        EXPECT_TRUE(keys[static_cast<size_t>(key)]) << "key " << key;
    for (size_t slot = 0; slot < menus.size(); ++slot) {
        const int value = static_cast<int>(slot) - 5;
        EXPECT_EQ(menus[slot], value != MENU_QUIT) << "menu " << value;
    }
    for (int button = 0; button < 5; ++button)
        for (int state = 0; state < 2; ++state)
            EXPECT_TRUE(buttons[button][state]) << "button " << button << " state " << state;
    EXPECT_TRUE(emptyWindow && tinyWindow && oddWindow && largestWindow);
    EXPECT_TRUE(xMin && xMax && yMin && yMax);
}

// A program that lets circles grow past 60 segments, as a missing clamp would.
void unclampedSmoothness() {
    if (circleSegments == 60) circleSegments = 65;
}

TEST(RandomEvents, AFaultIsCaughtAndShrunkToTheEventsThatCauseIt) {
    const std::vector<Event> events = makeEvents(DEFAULT_SEED, 100000);
    const Failure failure = run(events, unclampedSmoothness);
    ASSERT_GE(failure.index, 0);
    EXPECT_NE(failure.what.find("circleSegments"), std::string::npos) << failure.what;

    const std::vector<Event> prefix(events.begin(), events.begin() + failure.index + 1);
    const std::vector<Event> shrunk = shrink(prefix, unclampedSmoothness);
    // From 40, four presses of "I" reach the bound; nothing else is needed.
    ASSERT_EQ(shrunk.size(), 4u);
    for (const Event& e : shrunk) {
        EXPECT_EQ(e.type, EventType::Key);
        EXPECT_EQ(e.a, 'I');
    }
    EXPECT_GE(run(shrunk, unclampedSmoothness).index, 0);
}

}  // namespace
