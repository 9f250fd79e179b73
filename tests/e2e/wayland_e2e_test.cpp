// On a Wayland desktop: sway, headless, with glsketch as a client of its
// Xwayland. The pointer and the keys reach the program through the compositor
// (sway_desktop.h), and sway decides where the window goes and how large it is:
// floating at the size it asks for under a rule that matches its title, or,
// without one, tiled to fill the screen.
#include "session.h"
#include "sway_desktop.h"

namespace e2e {
namespace {

constexpr int OUTPUT_WIDTH = 1280;  // the headless output of sway's configuration
constexpr int OUTPUT_HEIGHT = 1024;

class WaylandSession : public Session {
  protected:
    std::unique_ptr<Desktop> makeDesktop() override { return makeSway(floating()); }
    virtual bool floating() const { return true; }

    // sway's node for the window, once it is of the type (and so in place).
    SwayDesktop::Node node(const std::string& type) {
        auto& sway = dynamic_cast<SwayDesktop&>(*desktop);
        SwayDesktop::Node found;
        std::string error;
        const bool typed = xdriver::waitUntil(
            [&] { return sway.findNode(titled, found, error) && found.type == type; });
        EXPECT_TRUE(typed) << "sway shows the window as \"" << found.type << "\", not \"" << type
                           << "\"; " << error;
        return found;
    }
};

using WaylandFloating = WaylandSession;

TEST_F(WaylandFloating, TheWindowFloatsWithItsTitleAndA640x480Client) {
    EXPECT_EQ(xdriver::windowTitle(display, titled), WINDOW_TITLE);
    const SwayDesktop::Node floating = node("floating_con");
    EXPECT_EQ(floating.rect.width, WINDOW_WIDTH);
    EXPECT_EQ(floating.rect.height, WINDOW_HEIGHT);
    // Where sway shows it is where X has it, so screen points mean the same to both.
    const xdriver::Geometry where = geometry();
    EXPECT_EQ(where.x, floating.rect.x);
    EXPECT_EQ(where.y, floating.rect.y);
    EXPECT_EQ(where.width, WINDOW_WIDTH);
    EXPECT_EQ(where.height, WINDOW_HEIGHT);
    ASSERT_NO_FATAL_FAILURE(expectPicture({}, "a new window"));
}

TEST_F(WaylandFloating, ClicksLandUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(expectClicksLandUnderThePointer());
}

TEST_F(WaylandFloating, TheMenuChoosesAColourAndAKind) {
    struct Choice {
        ColourEntry colour;
        MainEntry kind;
    };
    const Choice choices[] = {
        {GREEN_ENTRY, TRIANGLE}, {BLUE_ENTRY, SQUARE}, {WHITE_ENTRY, PENTAGON}, {RED_ENTRY, LINE}};
    std::vector<Shape> shapes;
    for (const Choice& choice : choices) {
        ASSERT_NO_FATAL_FAILURE(chooseColour(choice.colour));
        ASSERT_NO_FATAL_FAILURE(chooseFromMenu(choice.kind));
        const Point centre = placeAt(gridPoint(2 * static_cast<int>(shapes.size()) + 5));
        shapes.push_back(Shape{choice.kind, COLOUR_OF_ENTRY[choice.colour], centre.x, centre.y,
                               choice.kind == LINE ? lineAngle(0) : 0.0});
        ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "after choosing " + describe(shapes.back())));
    }
}

TEST_F(WaylandFloating, CapitalAndSmallIChangeTheCircles) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CIRCLE));
    const Point left = placeAt(gridPoint(6));
    const Point right = placeAt(gridPoint(8));
    std::vector<Shape> circles = {Shape{CIRCLE, RED, left.x, left.y, 0.0, 40},
                                  Shape{CIRCLE, RED, right.x, right.y, 0.0, 40}};
    ASSERT_NO_FATAL_FAILURE(expectPicture(circles, "two circles of forty sides"));
    // Steps far enough apart for the outlines to differ by more than the
    // picture rules' tolerance: a circle's sides lie within a pixel of one
    // another's from about twenty sides up.
    struct Typing {
        const char* keys;
        int sides;  // of every circle afterwards
    };
    for (const Typing typing : {Typing{"iiiiii", 10}, Typing{"IIII", 30}}) {
        const xdriver::Image before = picture;
        const std::string what = std::string("typing \"") + typing.keys + "\"";
        ASSERT_NO_FATAL_FAILURE(typeKeys(typing.keys));
        ASSERT_NO_FATAL_FAILURE(expectChangedAround(before, circles, what));
        for (Shape& circle : circles)
            circle.circleSides = typing.sides;
        ASSERT_NO_FATAL_FAILURE(expectPicture(circles, "after " + what));
    }
}

// ---- Ending the program ---------------------------------------------------------------

class WaylandEnding;

struct Ending {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    bool menuOpen;  // a pop-up menu is open when it happens
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    void (*end)(WaylandEnding& test);
};

class WaylandEnding : public WaylandSession, public ::testing::WithParamInterface<Ending> {
  public:
    void chooseQuit() { ASSERT_NO_FATAL_FAILURE(chooseFromMenu(QUIT)); }

    // What sway's kill binding (Mod+Shift+q) does: sway asks the window to close.
    void killFromSway() {
        std::string error;
        ASSERT_TRUE(desktop->closeFromDesktop(titled, window, error)) << error;
    }
};

TEST_P(WaylandEnding, EndsWithStatusZeroAndNothingPrinted) {
    expectEndedBy(GetParam().name, GetParam().menuOpen, [&] { GetParam().end(*this); });
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

const Ending ENDINGS[] = {
    {"Quit", false, [](WaylandEnding& test) { test.chooseQuit(); }},
    {"SwaymsgKill", false, [](WaylandEnding& test) { test.killFromSway(); }},
    {"SwaymsgKillWhileTheMenuIsOpen", true, [](WaylandEnding& test) { test.killFromSway(); }},
};

INSTANTIATE_TEST_SUITE_P(Wayland, WaylandEnding, ::testing::ValuesIn(ENDINGS),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

// ---- Tiled: no rule floats the window ---------------------------------------------------

class WaylandTiled : public WaylandSession {
  protected:
    bool floating() const override { return false; }
};

TEST_F(WaylandTiled, ThePictureStaysAtTheLowerLeftAndTheNextClickLandsUnderThePointer) {
    // sway gives the window the whole screen instead of the 640x480 it asked for.
    const SwayDesktop::Node tiled = node("con");
    EXPECT_EQ(tiled.rect.width, OUTPUT_WIDTH);
    EXPECT_EQ(tiled.rect.height, OUTPUT_HEIGHT);
    ASSERT_TRUE(xdriver::waitUntil([&] { return geometry().height == OUTPUT_HEIGHT; }))
        << "the window is " << geometry().width << "x" << geometry().height << " in X";

    // Shapes near the lower left, and one high up, placed by clicks in the
    // tiled window: each lands under the pointer, y counted from the bottom.
    std::vector<Shape> shapes;
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    for (const Point pointer : {Point{80, OUTPUT_HEIGHT - 70}, Point{300, OUTPUT_HEIGHT - 650}}) {
        const Point centre = placeAt(pointer);
        shapes.push_back(Shape{SQUARE, RED, centre.x, centre.y});
    }
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "tiled to the whole screen"));

    // Gaps around the tiles, as a person may set them: sway tiles the window
    // smaller, down and to the right.
    constexpr int GAP = 100;
    std::string error;
    ASSERT_TRUE(dynamic_cast<SwayDesktop&>(*desktop).command(
        "gaps outer all set " + std::to_string(GAP), error))
        << error;
    xdriver::Geometry where;
    ASSERT_TRUE(xdriver::waitUntil([&] {
        where = geometry();
        return where.width == OUTPUT_WIDTH - 2 * GAP && where.height == OUTPUT_HEIGHT - 2 * GAP;
    })) << "with gaps the window is "
        << where.width << "x" << where.height;
    const SwayDesktop::Node smaller = node("con");
    EXPECT_EQ(smaller.rect.x, where.x);
    EXPECT_EQ(smaller.rect.y, where.y);
    // Same canvas coordinates: the same distance from the lower-left corner.
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "tiled again to " + std::to_string(where.width) +
                                                      "x" + std::to_string(where.height)));

    const Point centre = placeAt(Point{where.width - 100, 80});
    shapes.push_back(Shape{SQUARE, RED, centre.x, centre.y});
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "a click near the new top-right corner"));
}

}  // namespace
}  // namespace e2e
