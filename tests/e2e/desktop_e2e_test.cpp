// Under a real window manager, as on a person's desktop: openbox frames the
// window, gives it focus, maximises it and closes it. Every position here is
// relative to the client window inside the frame.
#include <X11/keysym.h>

#include "session.h"

namespace e2e {
namespace {

class Desktop : public Session {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Session::SetUp());
        ASSERT_TRUE(xdriver::waitUntil([&] {
            return xdriver::frameExtents(display, window, frame);
        })) << "openbox never framed the window";
        // openbox gives a new window focus; the keys and Alt+F4 rely on it.
        ASSERT_TRUE(xdriver::waitUntil([&] { return xdriver::activeWindow(display) == window; }))
            << "openbox did not make the new window the active one";
    }

    void startDesktop() override {
        std::string error;
        ASSERT_TRUE(
            xdriver::startWindowManager(manager, display, server, outputPrefix + ".openbox", error))
            << error;
    }
    void stopDesktop() override { xdriver::stopWindowManager(manager); }

    // The close button, the last in openbox's title bar: as wide as the bar is
    // tall, at its right end.
    Point closeButton() {
        const xdriver::Geometry where = geometry();
        return Point{where.width + frame.right - frame.top / 2, -frame.top / 2};
    }

    // The window is gone and glsketch ended as it does for "Quit".
    void expectClosed(const std::string& how) {
        quitChecked = true;  // the session ends here, not through the menu
        ASSERT_TRUE(xdriver::waitForExit(program)) << "glsketch still runs after " << how;
        EXPECT_EQ(xdriver::describeStatus(program.status), xdriver::describeStatus(0))
            << "after " << how;
        expectSilent();
    }

    xdriver::WindowManager manager;
    xdriver::FrameExtents frame;
};

TEST_F(Desktop, TheWindowHasItsTitleAndA640x480ClientInsideTheFrame) {
    EXPECT_EQ(xdriver::windowTitle(display, window), WINDOW_TITLE);
    const xdriver::Geometry where = geometry();
    EXPECT_EQ(where.width, WINDOW_WIDTH);
    EXPECT_EQ(where.height, WINDOW_HEIGHT);
    // Framed: a title bar above the client, which therefore is not where it asked to be.
    EXPECT_GT(frame.top, 0);
    EXPECT_GT(where.y, WINDOW_Y);
    ASSERT_NO_FATAL_FAILURE(expectPicture({}, "a new window"));
}

TEST_F(Desktop, ClicksLandUnderThePointer) {
    std::vector<Shape> shapes;
    for (const Point pointer : {Point{55, 55}, Point{320, 240}, Point{585, 425}}) {
        const Point centre = placeAt(pointer);
        shapes.push_back(
            Shape{LINE, RED, centre.x, centre.y, lineAngle(static_cast<int>(shapes.size()))});
        ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "a click at window point (" +
                                                          std::to_string(pointer.x) + ", " +
                                                          std::to_string(pointer.y) + ")"));
    }
}

TEST_F(Desktop, TheMenuAndTheKeysWorkOnceTheWindowIsActive) {
    // Clicking the desktop beside the window takes the focus away from it.
    const xdriver::Geometry where = geometry();
    xdriver::movePointer(display, where.x + where.width + 100, where.y + where.height / 2);
    xdriver::clickButton(display, 1);
    ASSERT_TRUE(xdriver::waitUntil([&] { return xdriver::activeWindow(display) != window; }))
        << "a click on the desktop left the window active";

    xdriver::activateWindow(display, window);
    ASSERT_TRUE(xdriver::waitUntil([&] { return xdriver::activeWindow(display) == window; }))
        << "the window did not become active again";
    ASSERT_NO_FATAL_FAILURE(chooseColour(BLUE_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CIRCLE));
    const Point centre = placeAt(gridPoint(7));
    ASSERT_NO_FATAL_FAILURE(typeKeys("iiiiii"));
    ASSERT_NO_FATAL_FAILURE(expectPicture({Shape{CIRCLE, BLUE, centre.x, centre.y, 0.0, 10}},
                                          "a blue circle, then six presses of \"i\""));
}

TEST_F(Desktop, MaximisingKeepsThePictureAtTheLowerLeftAndTheNextClickLandsUnderThePointer) {
    std::vector<Shape> shapes;
    ASSERT_NO_FATAL_FAILURE(placeTopAndBottomShapes(shapes));
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "before maximising"));

    xdriver::maximizeWindow(display, window);
    xdriver::Geometry where;
    ASSERT_TRUE(xdriver::waitUntil([&] {
        where = geometry();
        return where.width > WINDOW_WIDTH && where.height > WINDOW_HEIGHT;
    })) << "the window did not grow when maximised";
    // Same canvas coordinates: the same distance from the lower-left corner.
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "maximised to " + std::to_string(where.width) +
                                                      "x" + std::to_string(where.height)));

    const Point centre = placeAt(Point{where.width - 100, where.height - 80});
    shapes.push_back(Shape{LINE, RED, centre.x, centre.y, lineAngle(1)});
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "a click near the maximised window's corner"));
}

// ---- Closing the window as a person does -----------------------------------------

class Close;

struct Closing {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    bool menuOpen;  // a pop-up menu is open when the window is closed
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    void (*close)(Close& test);
};

class Close : public Desktop, public ::testing::WithParamInterface<Closing> {
  public:
    void clickCloseButton() { ASSERT_NO_FATAL_FAILURE(clickAt(closeButton())); }

    void pressAltF4() {
        ASSERT_EQ(xdriver::activeWindow(display), window) << "Alt+F4 would go to another window";
        ASSERT_TRUE(xdriver::pressKeyCombination(display, {XK_Alt_L, XK_F4}));
    }

    void runWmctrl() {
        xdriver::Process wmctrl;
        std::string error;
        ASSERT_TRUE(xdriver::startCommand(wmctrl, {"wmctrl", "-F", "-c", WINDOW_TITLE}, server.name,
                                          outputPrefix + ".wmctrl", error))
            << error << "; install the Debian package wmctrl; ./test.sh does so";
        ASSERT_TRUE(xdriver::waitForExit(wmctrl)) << "wmctrl did not finish";
        EXPECT_EQ(xdriver::describeStatus(wmctrl.status), xdriver::describeStatus(0))
            << "wmctrl said: " << xdriver::readFile(wmctrl.stderrPath);
    }
};

TEST_P(Close, EndsWithStatusZeroAndNothingPrinted) {
    const Point centre = placeAt(gridPoint(12));
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{LINE, RED, centre.x, centre.y, lineAngle(0)}}, "before closing"));
    if (GetParam().menuOpen) {
        xdriver::Geometry menu;
        ASSERT_NO_FATAL_FAILURE(openMenu(menu));
    }
    ASSERT_NO_FATAL_FAILURE(GetParam().close(*this));
    ASSERT_NO_FATAL_FAILURE(expectClosed(GetParam().name));
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Closing& closing, std::ostream* out) {
    *out << closing.name;
}

const Closing CLOSINGS[] = {
    {"CloseButton", false, [](Close& test) { test.clickCloseButton(); }},
    {"AltF4", false, [](Close& test) { test.pressAltF4(); }},
    {"Wmctrl", false, [](Close& test) { test.runWmctrl(); }},
    {"CloseButtonWhileTheMenuIsOpen", true, [](Close& test) { test.clickCloseButton(); }},
};

INSTANTIATE_TEST_SUITE_P(Desktop, Close, ::testing::ValuesIn(CLOSINGS),
                         [](const ::testing::TestParamInfo<Closing>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
