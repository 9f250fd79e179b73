// On the desktops that frame the window, as a person's do: openbox on X11,
// GNOME's mutter and KDE's KWin on Wayland, and for the Windows build the
// Windows frame that Wine draws. Each test runs on each of them (the table
// framingDesktops). The window is framed, activated, maximised, minimised
// and restored, and closed the ways a person closes it. Every position here
// is relative to the client window inside the frame.
#include "session.h"

#include <tuple>

namespace e2e {
namespace {

struct FramingDesktop {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::unique_ptr<Desktop> (*make)();
};

// The Windows build is proven in the frame that Wine draws; Wine on a
// Wayland desktop is not one that the tests prove.
std::vector<FramingDesktop> framingDesktops() {
    if (testingWindowsBuild()) return {{"Wine", makeWindowsUnderWine}};
    return {{"openbox", makeOpenbox}, {"mutter", makeMutter}, {"KWin", makeKWin}};
}

// Names a case in test listings instead of dumping its bytes.
void PrintTo(const FramingDesktop& desktop, std::ostream* out) {
    *out << desktop.name;
}

// Why a test that asks the window manager for something does not run here.
std::string unmanaged(const Desktop& desktop, const std::string& what) {
    return what + " is asked of a window manager, and " + desktop.name() +
           " draws the program's frame itself, unmanaged (its buttons and Alt+F4 are tested)";
}

class FramedSession : public Session {
  protected:
    virtual const FramingDesktop& framingDesktop() const = 0;
    std::unique_ptr<Desktop> makeDesktop() override { return framingDesktop().make(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Session::SetUp());
        ASSERT_TRUE(xdriver::waitUntil([&] { return desktop->frame(titled, window, frame); }))
            << desktop->name() << " never framed the window";
    }

    xdriver::Geometry frame;  // on the screen, around the client
};

class DesktopSession : public FramedSession, public ::testing::WithParamInterface<FramingDesktop> {
  protected:
    const FramingDesktop& framingDesktop() const override { return GetParam(); }
};

TEST_P(DesktopSession, TheWindowHasItsTitleAndA640x480ClientInsideTheFrame) {
    EXPECT_EQ(xdriver::windowTitle(display, titled), WINDOW_TITLE);
    const xdriver::Geometry where = geometry();
    EXPECT_EQ(where.width, WINDOW_WIDTH);
    EXPECT_EQ(where.height, WINDOW_HEIGHT);
    // Framed: a title bar above the client, and the frame around it.
    EXPECT_LE(frame.x, where.x);
    EXPECT_GT(where.y, frame.y) << "no title bar above the client";
    EXPECT_GE(frame.x + frame.width, where.x + where.width);
    EXPECT_GE(frame.y + frame.height, where.y + where.height);
    ASSERT_NO_FATAL_FAILURE(expectPicture({}, "a new window"));
}

TEST_P(DesktopSession, ClicksLandUnderThePointer) {
    ASSERT_NO_FATAL_FAILURE(expectClicksLandUnderThePointer());
}

// The window manager's activation, through the EWMH, as a taskbar asks for it.
TEST_P(DesktopSession, TheMenuAndTheKeysWorkOnceTheWindowIsActive) {
    if (!desktop->managesWindows()) GTEST_SKIP() << unmanaged(*desktop, "activation");
    ASSERT_TRUE(xdriver::waitUntil([&] { return xdriver::activeWindow(display) == window; }))
        << desktop->name() << " did not make the new window the active one";
    // Clicking the desktop beside the window takes the focus away from it.
    std::string error;
    ASSERT_TRUE(desktop->takeFocusAway(titled, window, error)) << error;
    ASSERT_TRUE(xdriver::waitUntil([&] { return xdriver::activeWindow(display) != window; }))
        << "going to the desktop left the window active";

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

TEST_P(DesktopSession, MaximisingKeepsThePictureAtTheLowerLeftAndTheNextClickLandsUnderThePointer) {
    std::vector<Shape> shapes;
    ASSERT_NO_FATAL_FAILURE(placeTopAndBottomShapes(shapes));
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "before maximising"));

    std::string error;
    ASSERT_TRUE(desktop->maximise(titled, window, error)) << error;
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

TEST_P(DesktopSession, MinimisedAndRestoredTheWindowShowsThePictureWholeAgain) {
    std::vector<Shape> shapes;
    ASSERT_NO_FATAL_FAILURE(placeTopAndBottomShapes(shapes));
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "before minimising"));

    std::string error;
    ASSERT_TRUE(desktop->minimise(titled, window, error)) << error;
    // Unmapped, iconic, or, as a minimised Windows window, a small bar that
    // leaves no room for the client.
    auto minimised = [&] {
        return !xdriver::isViewable(display, window) || xdriver::isIconic(display, window) ||
               xdriver::windowGeometry(display, titled).height < WINDOW_HEIGHT;
    };
    ASSERT_TRUE(xdriver::waitUntil(minimised))
        << "the window still shows after minimising; the windows:\n"
        << xdriver::describeWindows(display);
    // Nothing of the old picture may come back but what the program draws.
    xdriver::forgetContents(display, window);
    ASSERT_TRUE(desktop->restore(titled, window, error)) << error;
    ASSERT_TRUE(xdriver::waitUntil([&] { return !minimised(); }))
        << "the window did not come back; the windows:\n"
        << xdriver::describeWindows(display);
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "restored"));
}

// ---- Closing the window as a person does -----------------------------------------

struct Closing {
    const char* name;
    bool menuOpen;            // a pop-up menu is open when the window is closed
    bool byTheWindowManager;  // the desktop's window manager closes it
    bool (Desktop::*close)(Window titled, Window client, std::string& error);
};

class Close : public FramedSession,
              public ::testing::WithParamInterface<std::tuple<FramingDesktop, Closing>> {
  protected:
    const FramingDesktop& framingDesktop() const override { return std::get<0>(GetParam()); }
};

TEST_P(Close, EndsWithStatusZeroAndNothingPrinted) {
    const Closing& closing = std::get<1>(GetParam());
    if (closing.byTheWindowManager && !desktop->managesWindows())
        GTEST_SKIP() << unmanaged(*desktop, "closing by the desktop");
    expectEndedBy(closing.name, closing.menuOpen, [&] {
        // Where the keyboard focus follows the pointer, keys go to the window.
        if (!closing.menuOpen) {
            ASSERT_NO_FATAL_FAILURE(pointAt(Point{WINDOW_WIDTH / 2, WINDOW_HEIGHT / 2}));
        }
        std::string error;
        ASSERT_TRUE(((*desktop).*closing.close)(titled, window, error)) << error;
    });
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Closing& closing, std::ostream* out) {
    *out << closing.name;
}

const Closing CLOSINGS[] = {
    {"CloseButton", false, false, &Desktop::clickCloseButton},
    {"AltF4", false, false, &Desktop::pressCloseKeys},
    {"ByTheDesktop", false, true, &Desktop::closeFromDesktop},
    {"CloseButtonWhileTheMenuIsOpen", true, false, &Desktop::clickCloseButton},
};

INSTANTIATE_TEST_SUITE_P(Framed, DesktopSession, ::testing::ValuesIn(framingDesktops()),
                         [](const ::testing::TestParamInfo<FramingDesktop>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(
    DesktopSession, Close,
    ::testing::Combine(::testing::ValuesIn(framingDesktops()), ::testing::ValuesIn(CLOSINGS)),
    [](const ::testing::TestParamInfo<std::tuple<FramingDesktop, Closing>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace e2e
